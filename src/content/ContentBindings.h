#pragma once
// The content layer as the scripts see it, under Core. Call both once for each new script
// environment, before the scripts run.
//
// RegisterContentBindings:
//   Core.UResourceManager   LoadAsset(address, fn) / LoadAsset(typeName, address, fn),
//                           LoadAssetsByLabel(label, fn, progress), LoadAssetList(list, fn, progress),
//                           LoadAssetSync(address), AbortLoadAsset(key, fn), ReleaseAsset(key),
//                           ReleaseAssets(list), .LoadingCount, GetAssetLoadingPercentComplete(address),
//                           Instantiate(address, [count,] fn, parent), ReleaseInstanceAsset(address),
//                           WriteErrorPath(address), LoadText(address, fn), Notify()
//                           fn(request): request.location, .error (nil on success), .Result, .Results
//   Core.AssetList.New({addresses...})   one list request (keep it to release it)
//   Core.ResourceModule.Instance   the typed loaders: LoadPrefabAsset(path, fn, userData, type) ...
//                           each fn(result, userData); the ...Sync twins; LoadPrefab(path, fn, parent,
//                           userData, type), LoadPrefabSync(path, parent, type), RecyclePrefab(obj,
//                           immdiately, path, root), RecyclePrefabWithTime(obj, delay, path),
//                           UnloadPrefab(pathOrObject), UnloadAssetWithKey(path), ForceGC()
//   Core.NSPMemoryType      Scene 0, Normal 1, Always 2
//   Core.UsedObjectPool, Core.UsedObjectPoolExtensions   the template pool (Spawn(prefab, parent, x, y, z))
//   Core.GameObject, Core.Transform, Core.Asset (and its kinds)   the little of them these need
//   Core.GameLauncher.Instance.Resource   the launcher's resource module
//
// RegisterWebBindings:
//   Core.WebRequestManager.Instance   Get(uri, fn, priority, timeout, userdata), Post(uri, textOrTable, ...),
//                           Put, Head, Delete, LoadTexture(uri, nonReadable, ...), LoadAssetBundle(uri, hash, ...),
//                           LoadMultimedia(uri, audioType, ...) with Core.AudioType,
//                           Request(request, fn, priority, timeout, userdata), Dispose(request), Initialize(n)
//                           fn(request, hasError, userdata) every frame while the request runs
//   Core.WebRequestUtil.Post(uri, table, timeOut)   a form request, not sent
//   Core.HttpRequest        url, method, isDone, responseCode, text, error, isHttpError, isNetworkError,
//                           timeout, SetRequestHeader(name, value), GetResponseHeader(name), Dispose()
//   Core.MediaUtils         GetVersionCode(), GetDeviceId(), ... SetPlatform(text), SetPlatformId(text)
namespace horde::lua {
class LuaEnv;
}

namespace horde::content {

void RegisterContentBindings(lua::LuaEnv& env);
void RegisterWebBindings(lua::LuaEnv& env);

}  // namespace horde::content
