#!/bin/sh
# ctest's qemu_check_reads_a_real_trace: scripts/qemu-check.py judges a
# silent device's trace (every handshake unanswered), passed as the guest's
# log lines, as the bring-up it expects.
#   qemu-check-reads-a-trace.sh WORKDIR LPTSEND PYTHON QEMU-CHECK
mkdir -p "$1" && cd "$1" && printf A > a.bin &&
  LPTSEND_PORT=sim:line=silent LPTSEND_TRACE=trace.vcd "$2" a.bin </dev/null >/dev/null
sed 's/^/QEMU-TEST vcd /' trace.vcd > guest.log && : > port.log &&
  "$3" "$4" guest.log port.log | grep "signal trace"
