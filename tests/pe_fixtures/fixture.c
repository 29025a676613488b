/* A stand-in for a server's executable that is only ever read, never run: what counts is its
   resources (version information, manifest). */
int main(void) { return 0; }
