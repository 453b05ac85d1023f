// SPDX-License-Identifier: GPL-2.0
/*
 * A GPIO chip for lptsend's tests under QEMU: its line callbacks are the
 * device at the other end of the cable (see test_chip.h, peer_device.h).
 *
 * Parameters (writable in /sys/module/lptsend_test_gpio/parameters/; a
 * change takes effect at the next reset, see debugfs_files.c):
 *   phase=0..7       pulses of its first byte gone by (7: links at attempt 1)
 *   silent=1         IN always reads low, no pulse taken: a dead input line
 *   bad_reply_at=K   linked exchange K (0-based) answered with ~(K mod 256)
 *   silent_at=K      from linked exchange K on IN reads low for good
 *   inverted=1       OUT, CLOCK and IN inverted between the pins and the peer
 */
#include <linux/bitops.h>
#include <linux/gpio/consumer.h>
#include <linux/gpio/machine.h>
#include <linux/module.h>
#include <linux/pinctrl/pinconf-generic.h>
#include <linux/vmalloc.h>

#include "test_chip.h"

static int phase = 7;
module_param(phase, int, 0644);
MODULE_PARM_DESC(phase, "pulses of the device's first byte gone by, 0 to 7 (7: links at attempt 1)");
static bool silent;
module_param(silent, bool, 0644);
MODULE_PARM_DESC(silent, "IN always reads low and no pulse is taken (no device)");
static long bad_reply_at = -1;
module_param(bad_reply_at, long, 0644);
MODULE_PARM_DESC(bad_reply_at, "linked exchange answered with a wrong value (-1: none)");
static long silent_at = -1;
module_param(silent_at, long, 0644);
MODULE_PARM_DESC(silent_at, "linked exchange from which IN reads low for good (-1: none)");
static bool inverted;
module_param(inverted, bool, 0644);
MODULE_PARM_DESC(inverted, "an inverting stage between the lines OUT, CLOCK, IN and the device");

static const char *const line_names[LINE_COUNT] = {
	"OUT", "CLOCK", "IN", "SPARE3", "SPARE4", "SPARE5", "SPARE6", "SPARE7",
};

static struct test_chip the_chip;

/* Drives one line's pin to `value`, a write of the wire for OUT and CLOCK. */
static void drive_line(struct test_chip *chip, unsigned int offset, bool value)
{
	struct peer_device *peer = &chip->peer;

	if (offset == LINE_OUT)
		peer_drive(peer, value ^ chip->inverted, peer->clock);
	else if (offset == LINE_CLOCK)
		peer_drive(peer, peer->out, value ^ chip->inverted);
	else
		__assign_bit(offset, &chip->spare_levels, value);
}

static int chip_get_direction(struct gpio_chip *gc, unsigned int offset)
{
	struct test_chip *chip = gpiochip_get_data(gc);

	return test_bit(offset, &chip->outputs) ? GPIO_LINE_DIRECTION_OUT : GPIO_LINE_DIRECTION_IN;
}

static int chip_direction_input(struct gpio_chip *gc, unsigned int offset)
{
	struct test_chip *chip = gpiochip_get_data(gc);
	unsigned long flags;

	spin_lock_irqsave(&chip->lock, flags);
	chip->counters.direction_input++;
	__set_bit(offset, &chip->configured.made_input);
	/* A released line is pulled low; IN is the device's. */
	if (test_and_clear_bit(offset, &chip->outputs))
		drive_line(chip, offset, false);
	spin_unlock_irqrestore(&chip->lock, flags);
	return 0;
}

static int chip_direction_output(struct gpio_chip *gc, unsigned int offset, int value)
{
	struct test_chip *chip = gpiochip_get_data(gc);
	unsigned long flags;

	/* The device drives IN: the chip cannot. */
	if (offset == LINE_IN)
		return -EINVAL;
	spin_lock_irqsave(&chip->lock, flags);
	chip->counters.direction_output++;
	__set_bit(offset, &chip->configured.made_output);
	__set_bit(offset, &chip->outputs);
	drive_line(chip, offset, value);
	spin_unlock_irqrestore(&chip->lock, flags);
	return 0;
}

static int chip_get(struct gpio_chip *gc, unsigned int offset)
{
	struct test_chip *chip = gpiochip_get_data(gc);
	unsigned long flags;
	bool level;

	spin_lock_irqsave(&chip->lock, flags);
	chip->counters.get++;
	if (offset == LINE_IN)
		level = peer_in(&chip->peer) ^ chip->inverted;
	else if (offset == LINE_OUT)
		level = chip->peer.out ^ chip->inverted;
	else if (offset == LINE_CLOCK)
		level = chip->peer.clock ^ chip->inverted;
	else
		level = test_bit(offset, &chip->spare_levels);
	spin_unlock_irqrestore(&chip->lock, flags);
	return level;
}

static void chip_set(struct gpio_chip *gc, unsigned int offset, int value)
{
	struct test_chip *chip = gpiochip_get_data(gc);
	unsigned long flags;

	spin_lock_irqsave(&chip->lock, flags);
	chip->counters.set++;
	drive_line(chip, offset, value);
	spin_unlock_irqrestore(&chip->lock, flags);
}

static void chip_set_multiple(struct gpio_chip *gc, unsigned long *mask, unsigned long *bits)
{
	struct test_chip *chip = gpiochip_get_data(gc);
	struct peer_device *peer = &chip->peer;
	unsigned long flags;
	unsigned int offset;

	spin_lock_irqsave(&chip->lock, flags);
	chip->counters.set_multiple++;
	/* OUT and CLOCK together are one write of the wire. */
	if (test_bit(LINE_OUT, mask) || test_bit(LINE_CLOCK, mask)) {
		bool out = test_bit(LINE_OUT, mask) ? test_bit(LINE_OUT, bits) ^ chip->inverted
						    : peer->out;
		bool clock = test_bit(LINE_CLOCK, mask) ? test_bit(LINE_CLOCK, bits) ^ chip->inverted
							: peer->clock;

		peer_drive(peer, out, clock);
	}
	for_each_set_bit(offset, mask, LINE_COUNT) {
		if (offset != LINE_OUT && offset != LINE_CLOCK)
			__assign_bit(offset, &chip->spare_levels, test_bit(offset, bits));
	}
	spin_unlock_irqrestore(&chip->lock, flags);
}

/* The bias gpiolib asks for a line; every other setting is not the chip's. */
static int chip_set_config(struct gpio_chip *gc, unsigned int offset, unsigned long config)
{
	struct test_chip *chip = gpiochip_get_data(gc);
	enum pin_config_param param = pinconf_to_config_param(config);
	struct line_config *lines = &chip->configured;
	unsigned long flags;

	if (param != PIN_CONFIG_BIAS_PULL_UP && param != PIN_CONFIG_BIAS_PULL_DOWN &&
	    param != PIN_CONFIG_BIAS_DISABLE)
		return -ENOTSUPP;
	spin_lock_irqsave(&chip->lock, flags);
	__assign_bit(offset, &lines->pull_up, param == PIN_CONFIG_BIAS_PULL_UP);
	__assign_bit(offset, &lines->pull_down, param == PIN_CONFIG_BIAS_PULL_DOWN);
	__assign_bit(offset, &lines->bias_disabled, param == PIN_CONFIG_BIAS_DISABLE);
	spin_unlock_irqrestore(&chip->lock, flags);
	return 0;
}

int test_chip_reset(struct test_chip *chip)
{
	struct peer_options options = {
		.phase = phase,
		.silent = silent,
		.bad_reply_at = bad_reply_at,
		.silent_at = silent_at,
	};
	unsigned long flags;
	bool out, clock;

	if (phase < 0 || phase > 7)
		return -EINVAL;
	mutex_lock(&chip->files_lock);
	spin_lock_irqsave(&chip->lock, flags);
	out = chip->peer.out;
	clock = chip->peer.clock;
	peer_reset(&chip->peer, &options, chip->received, RECEIVED_CAPACITY);
	/*
	 * The wire stays as it is driven now; the device just powered on. A
	 * stage put in or taken out leaves it low on the device's side.
	 */
	if (chip->inverted == inverted) {
		chip->peer.out = out;
		chip->peer.clock = clock;
	}
	chip->inverted = inverted;
	memset(&chip->counters, 0, sizeof(chip->counters));
	memset(&chip->configured, 0, sizeof(chip->configured));
	spin_unlock_irqrestore(&chip->lock, flags);
	mutex_unlock(&chip->files_lock);
	return 0;
}

static int __init test_chip_init(void)
{
	struct test_chip *chip = &the_chip;
	struct gpio_chip *gc = &chip->gc;
	int ret;

	spin_lock_init(&chip->lock);
	mutex_init(&chip->files_lock);
	chip->received = vzalloc(RECEIVED_CAPACITY);
	if (!chip->received)
		return -ENOMEM;
	ret = test_chip_reset(chip);
	if (ret) {
		pr_err("lptsend-test: phase=%d is not 0 to 7\n", phase);
		goto free_buffer;
	}

	gc->label = TEST_CHIP_LABEL;
	gc->owner = THIS_MODULE;
	gc->base = -1;
	gc->ngpio = LINE_COUNT;
	gc->names = line_names;
	gc->can_sleep = false;
	gc->get_direction = chip_get_direction;
	gc->direction_input = chip_direction_input;
	gc->direction_output = chip_direction_output;
	gc->get = chip_get;
	gc->set = chip_set;
	gc->set_multiple = chip_set_multiple;
	gc->set_config = chip_set_config;
	ret = gpiochip_add_data(gc, chip);
	if (ret) {
		pr_err("lptsend-test: gpiochip_add_data failed (%d)\n", ret);
		goto free_buffer;
	}

	chip->held = gpiochip_request_own_desc(gc, LINE_HELD, HELD_LINE_CONSUMER,
					       GPIO_ACTIVE_HIGH, GPIOD_OUT_LOW);
	if (IS_ERR(chip->held)) {
		ret = PTR_ERR(chip->held);
		pr_err("lptsend-test: holding line %d failed (%d)\n", LINE_HELD, ret);
		goto remove_chip;
	}
	/* Counted from here: what the tests do, not the module's own setup. */
	test_chip_reset(chip);
	test_chip_debugfs_create(chip);
	return 0;

remove_chip:
	gpiochip_remove(gc);
free_buffer:
	vfree(chip->received);
	return ret;
}

static void __exit test_chip_exit(void)
{
	struct test_chip *chip = &the_chip;

	test_chip_debugfs_remove(chip);
	gpiochip_free_own_desc(chip->held);
	gpiochip_remove(&chip->gc);
	vfree(chip->received);
}

module_init(test_chip_init);
module_exit(test_chip_exit);
MODULE_DESCRIPTION("GPIO chip whose lines are a simulated lptsend device, for tests");
MODULE_LICENSE("GPL");
