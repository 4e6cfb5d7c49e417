#pragma once
// Shared vocabulary of the socket client: the connection state and the wire-format constants.
//
// One message on the wire (both directions):
//   offset 0, 4 bytes  length N of the rest, signed 32-bit, big-endian
//   offset 4, N bytes  a 10-byte header remainder (magic, message id, sequence) and the body
// so a whole message is N + 4 bytes and never shorter than msgHeadLength.
#include <cstddef>
#include <cstdint>

namespace horde::net {

enum class ESocket : int { Closed = 0, Connecting = 1, Connected = 2 };

inline constexpr float CONNECT_TIME_OUT = 3.0f;            // game-time seconds
inline constexpr size_t MAX_RECEIVE_BUFFER = 2'097'152;    // one receive buffer per connection
inline constexpr size_t MSG_BODY_LENGTH = 4;               // the length field
inline constexpr size_t MSG_MAGIC_LENGTH = 2;
inline constexpr size_t MSG_ID_LENGTH = 4;
inline constexpr size_t MSG_SEQUENCE_LENGTH = 4;
inline constexpr size_t msgHeadLength = MSG_BODY_LENGTH + MSG_MAGIC_LENGTH + MSG_ID_LENGTH + MSG_SEQUENCE_LENGTH;
// The smallest legal value of the length field: a header remainder with an empty body.
inline constexpr int64_t kMinLengthField = static_cast<int64_t>(msgHeadLength - MSG_BODY_LENGTH);

static_assert(msgHeadLength == 14);

}  // namespace horde::net
