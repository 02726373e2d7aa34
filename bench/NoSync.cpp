// LD_PRELOAD helper of the benchmark: turns fsync and fdatasync into no-ops, so that a run can be
// timed without waiting for the disk, the way the I/O floor writes.
extern "C" int fsync(int) {
  return 0;
}
extern "C" int fdatasync(int) {
  return 0;
}
