/* Memory map and registers of the simulated on-chip flash microcontroller
 * (AT91SAM7S256 style): embedded flash controller (EFC) in the memory
 * controller, the chip identification of the debug unit, and the clock
 * registers of the power management controller.
 *
 * Plain preprocessor names so that the simulator (C++), the firmware (C and
 * assembly), the tools and the tests share one definition.
 *
 *   0x00000000  boot window, 1 MiB: the flash after reset, the SRAM after
 *               the remap command (each mirrored by its size)
 *   0x00100000  flash, 256 KiB (1,024 pages of 256 bytes, 16 lock regions
 *               of 64 pages), mirrored in its 1 MiB window; writes fill
 *               the page latch
 *   0x00200000  SRAM, 64 KiB
 *   0xFFFFF000  system controller registers (word accesses)
 */
#ifndef A7_SIM_FLASH_SAM7_REGS_H
#define A7_SIM_FLASH_SAM7_REGS_H

#define SAM7_BOOT_BASE 0x00000000
#define SAM7_BOOT_WINDOW 0x00100000
#define SAM7_FLASH_BASE 0x00100000
#define SAM7_FLASH_WINDOW 0x00100000
#define SAM7_FLASH_SIZE 0x00040000
#define SAM7_PAGE_SIZE 256
#define SAM7_PAGES 1024
#define SAM7_LOCK_REGIONS 16
#define SAM7_PAGES_PER_REGION (SAM7_PAGES / SAM7_LOCK_REGIONS)
#define SAM7_GPNVM_BITS 2
#define SAM7_SRAM_BASE 0x00200000
#define SAM7_SRAM_SIZE 0x00010000
#define SAM7_SYSC_BASE 0xFFFFF000
#define SAM7_SYSC_WINDOW 0x00001000

/* Debug unit: chip identification (ARCH 0x70 SAM7Sxx, 64K SRAM, 256K
 * embedded flash, ARM7TDMI). */
#define DBGU_CIDR 0xFFFFF240
#define DBGU_EXID 0xFFFFF244
#define SAM7S256_CIDR 0x270B0940

/* Power management controller: main oscillator, PLL, master clock. */
#define CKGR_MOR 0xFFFFFC20
#define CKGR_MCFR 0xFFFFFC24
#define CKGR_PLLR 0xFFFFFC2C
#define PMC_MCKR 0xFFFFFC30
#define PMC_SR 0xFFFFFC68
#define CKGR_MOR_MOSCEN 0x1
#define CKGR_MCFR_MAINRDY 0x10000
#define CKGR_PLLR_RESET 0x3F00
#define PMC_SR_MOSCS 0x1
#define PMC_SR_LOCK 0x4
#define PMC_SR_MCKRDY 0x8

/* Memory controller: remap and the embedded flash controller. */
#define MC_RCR 0xFFFFFF00
#define MC_ASR 0xFFFFFF04
#define MC_AASR 0xFFFFFF08
#define MC_FMR 0xFFFFFF60
#define MC_FCR 0xFFFFFF64
#define MC_FSR 0xFFFFFF68

#define MC_RCR_RCB 0x1

#define MC_FMR_FRDY 0x1
#define MC_FMR_LOCKE 0x4
#define MC_FMR_PROGE 0x8
#define MC_FMR_NEBP 0x80
#define MC_FMR_FWS_SHIFT 8
#define MC_FMR_FMCN_SHIFT 16
#define MC_FMR_MASK 0x00FF038D

#define MC_FCR_KEY 0x5A000000
#define MC_FCR_KEY_MASK 0xFF000000
#define MC_FCR_PAGEN_SHIFT 8
#define MC_FCR_PAGEN_MASK 0x0003FF00
#define MC_FCR_FCMD_MASK 0xF
#define MC_FCMD_WP 0x1
#define MC_FCMD_SLB 0x2
#define MC_FCMD_WPL 0x3
#define MC_FCMD_CLB 0x4
#define MC_FCMD_EA 0x8
#define MC_FCMD_SGPB 0xB
#define MC_FCMD_CGPB 0xD
#define MC_FCMD_SSB 0xF

#define MC_FSR_FRDY 0x1
#define MC_FSR_LOCKE 0x4
#define MC_FSR_PROGE 0x8
#define MC_FSR_SECURITY 0x10
#define MC_FSR_GPNVM_SHIFT 8
#define MC_FSR_LOCKS_SHIFT 16

#endif
