/* add4 of call_loop_interwork, built as Thumb code and called from ARM. */
__attribute__((noinline, noipa)) int add4(int a, int b, int c, int d) { return a + b + c + d; }
