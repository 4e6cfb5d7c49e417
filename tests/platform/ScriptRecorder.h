#pragma once
// Script helpers the platform tests share: record(...) keeps one comma-joined line per call,
// takeEvents() returns the lines joined by '|' and starts afresh.
namespace horde::platform::testing {

inline constexpr const char* kScriptRecorder = R"(
events = {}
function record(...)
  local parts = {}
  for i = 1, select('#', ...) do parts[#parts + 1] = tostring((select(i, ...))) end
  events[#events + 1] = table.concat(parts, ',')
end
function takeEvents()
  local all = table.concat(events, '|')
  events = {}
  return all
end
)";

}  // namespace horde::platform::testing
