#!/usr/bin/env python3
"""Writes demo/catalog.json: every script under Assets/GameAsset/Lua as a "kz-lua" text asset,
plus the entries of every demo/catalog.*.json fragment (other content: templates, atlases, ...).

Run after adding content: python3 demo/tools/build_catalog.py
"""
import json
import pathlib

DEMO = pathlib.Path(__file__).resolve().parent.parent


def main() -> None:
    entries = []
    lua_root = DEMO / "Assets" / "GameAsset" / "Lua"
    for path in sorted(lua_root.rglob("*.lua.txt")):
        rel = path.relative_to(DEMO).as_posix()
        entries.append({"address": rel, "file": rel, "type": "text", "labels": ["kz-lua"]})
    seen = {e["address"] for e in entries}
    for fragment in sorted(DEMO.glob("catalog.*.json")):
        for e in json.loads(fragment.read_text(encoding="utf-8")).get("assets", []):
            if e["address"] in seen:
                raise SystemExit(f"{fragment.name}: address listed twice: {e['address']}")
            seen.add(e["address"])
            entries.append(e)
    out = {"version": "1", "assets": entries}
    (DEMO / "catalog.json").write_text(json.dumps(out, indent=1, ensure_ascii=False) + "\n", encoding="utf-8")
    print(f"catalog.json: {len(entries)} assets")


if __name__ == "__main__":
    main()
