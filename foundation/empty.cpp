// Keeps a library target valid while it has no Windows-free sources of its own.
