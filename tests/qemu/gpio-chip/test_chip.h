/* SPDX-License-Identifier: GPL-2.0 */
/* clang-format off */
/*
 * The test chip: one gpio_chip, label "lptsend-test", whose lines OUT (0),
 * CLOCK (1) and IN (2) are wired to the device model of peer_device.h.
 * Lines 3 to 7 (SPARE3..SPARE7) are plain lines that keep what is driven;
 * SPARE5 is held from inside the module, so that a request of it is refused.
 * With `inverted`, OUT, CLOCK and IN pass through an inverting stage (a
 * transistor level shifter, say) between the chip's pins and the peer.
 */
#ifndef LPTSEND_TEST_CHIP_H
#define LPTSEND_TEST_CHIP_H

#include <linux/gpio/driver.h>
#include <linux/mutex.h>
#include <linux/spinlock.h>

#include "peer_device.h"

enum test_line {
	LINE_OUT = 0,
	LINE_CLOCK = 1,
	LINE_IN = 2,
	LINE_HELD = 5,
	LINE_COUNT = 8,
};

#define TEST_CHIP_LABEL "lptsend-test"
#define HELD_LINE_CONSUMER "lptsend-test-holder"
/* The received bytes kept; an upload larger than this is counted only. */
#define RECEIVED_CAPACITY (4u << 20)

/*
 * How gpiolib configured each line since the last reset (bit n: line n):
 * the directions it set and the bias it asked for through set_config.
 */
struct line_config {
	unsigned long made_output;
	unsigned long made_input;
	unsigned long pull_up;
	unsigned long pull_down;
	unsigned long bias_disabled;
};

/* Calls of the chip's callbacks since the last reset. */
struct chip_counters {
	s64 set_multiple;
	s64 set;
	s64 get;
	s64 direction_output;
	s64 direction_input;
};

struct test_chip {
	struct gpio_chip gc;
	spinlock_t lock;		/* the callbacks: peer, counters, lines */
	struct mutex files_lock;	/* a reader of the debugfs files against a reset */
	struct peer_device peer;	/* holds OUT's and CLOCK's levels */
	struct chip_counters counters;
	struct line_config configured;
	bool inverted;			/* an inverting stage between OUT, CLOCK, IN and the peer */
	unsigned long outputs;		/* bit n set: line n is an output */
	unsigned long spare_levels;	/* bit n: line n's level, spare lines */
	u8 *received;			/* RECEIVED_CAPACITY bytes, vmalloc'd */
	struct gpio_desc *held;
	struct dentry *debugfs;
};

/*
 * Back to power-on with the module parameters as they are now: the device
 * unlinked, nothing received, counters zero; the lines keep their
 * directions and levels, unless `inverted` changes: then the wire powers on
 * low on the device's side (high at the chip's pins when inverted).
 * -EINVAL (nothing changed) when `phase` is not 0..7.
 * Takes files_lock and the spinlock.
 */
int test_chip_reset(struct test_chip *chip);

/* /sys/kernel/debug/lptsend-test/ with received, state and reset. */
void test_chip_debugfs_create(struct test_chip *chip);
void test_chip_debugfs_remove(struct test_chip *chip);

#endif
