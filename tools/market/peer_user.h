// Who is at the other end of a TCP connection on this machine. The service listens on
// 127.0.0.1 only, so every peer is a local process, and the one thing that tells its owner's
// program apart from another user's is the user that owns the connecting socket.
#pragma once

// The user id owning the other end of the connected TCP socket `socket` when that end is a
// socket of this machine (as `ss -e` shows it: the kernel's socket table through
// NETLINK_SOCK_DIAG, or /proc/net/tcp where that is not to be had); -1 when it cannot be told.
long loopbackPeerUser(int socket);
