#ifndef VELMORADRIVER_SERVER_SERVER_LOOP_H_
#define VELMORADRIVER_SERVER_SERVER_LOOP_H_

struct ServerOptions;

// Serves `options` until "shutdown" or a termination signal: the listeners
// run on an IO thread, the handler on the calling thread, which runs the
// command loop. A port that cannot be taken ends the process with a message.
void RunServer(const ServerOptions& options);

#endif  // VELMORADRIVER_SERVER_SERVER_LOOP_H_
