/* Register map of the periodic IRQ timer of the simulated target.
 *
 * Plain preprocessor names so that the simulator (C++), the firmware (C and
 * assembly) and the tests share one definition. The device answers word
 * accesses inside a 4 KiB window outside RAM; other sizes abort.
 *
 *   CTRL    (rw) bit 0 ENABLE: the down-counter runs, one step per core cycle
 *   PERIOD  (rw) cycles between expiries; writing it restarts the count;
 *                0 means the timer never expires
 *   ACK     (wo) any write drops the IRQ line until the next expiry
 *   COUNT   (ro) cycles left until the next expiry
 *   STATUS  (ro) bit 0 PENDING: the level on the core's IRQ input
 *   EXPIRED (ro) expiries since reset, counted also while one is pending
 */
#ifndef A7_SIM_DEV_IRQ_TIMER_REGS_H
#define A7_SIM_DEV_IRQ_TIMER_REGS_H

#define IRQ_TIMER_BASE 0x0F000000
#define IRQ_TIMER_WINDOW 0x00001000
#define IRQ_TIMER_CTRL 0x00
#define IRQ_TIMER_PERIOD 0x04
#define IRQ_TIMER_ACK 0x08
#define IRQ_TIMER_COUNT 0x0C
#define IRQ_TIMER_STATUS 0x10
#define IRQ_TIMER_EXPIRED 0x14

#define IRQ_TIMER_CTRL_ENABLE 0x1
#define IRQ_TIMER_STATUS_PENDING 0x1

#endif
