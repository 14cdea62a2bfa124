// Closing a request's connection from inside its handler, so the client gets no answer.
#pragma once

#include <httplib.h>

namespace emulator {

// httplib hands handlers no socket, so this finds the connected socket whose peer and local
// address are the request's and shuts it down; httplib's answer then fails and it closes the
// socket. Returns false when no such socket was found.
bool DropConnection(const httplib::Request& req);

}  // namespace emulator
