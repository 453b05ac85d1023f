// SPDX-License-Identifier: GPL-2.0
/*
 * What a test reads and does to the test chip, in
 * /sys/kernel/debug/lptsend-test/ (root only):
 *   received  the bytes the device received once linked, in order (binary,
 *             at most RECEIVED_CAPACITY; the rest only counted)
 *   state     "NAME VALUE" lines: the callbacks' counts since the reset
 *             (set_multiple, set, get, direction_output, direction_input),
 *             the device's (writes, breaches, first_breach_write,
 *             rising_edges, linked, linked_at_pulse, exchanges, received,
 *             received_dropped), the lines (levels, outputs: bit n is line
 *             n, the pins' levels), how the lines were configured since
 *             the reset (made_output, made_input, pull_up, pull_down,
 *             bias_disabled: bit n is line n) and the options in force
 *   reset     any write resets the device and the counts, taking the module
 *             parameters as they are now (EINVAL for a phase not 0 to 7)
 */
#include <linux/debugfs.h>
#include <linux/fs.h>
#include <linux/seq_file.h>

#include "test_chip.h"

static ssize_t received_read(struct file *file, char __user *buf, size_t len, loff_t *ppos)
{
	struct test_chip *chip = file->private_data;
	unsigned long flags;
	size_t count;
	ssize_t ret;

	/* Below the count the bytes do not change until a reset. */
	mutex_lock(&chip->files_lock);
	spin_lock_irqsave(&chip->lock, flags);
	count = chip->peer.received_count;
	spin_unlock_irqrestore(&chip->lock, flags);
	ret = simple_read_from_buffer(buf, len, ppos, chip->received, count);
	mutex_unlock(&chip->files_lock);
	return ret;
}

static const struct file_operations received_fops = {
	.owner = THIS_MODULE,
	.open = simple_open,
	.read = received_read,
	.llseek = default_llseek,
};

static int state_show(struct seq_file *s, void *unused)
{
	struct test_chip *chip = s->private;
	struct chip_counters counters;
	struct line_config configured;
	struct peer_device peer;
	unsigned long flags, levels, outputs;
	bool inverted;

	spin_lock_irqsave(&chip->lock, flags);
	counters = chip->counters;
	configured = chip->configured;
	peer = chip->peer;
	outputs = chip->outputs;
	levels = chip->spare_levels;
	inverted = chip->inverted;
	spin_unlock_irqrestore(&chip->lock, flags);
	/* The pins' levels: through the inverting stage when there is one. */
	__assign_bit(LINE_OUT, &levels, peer.out ^ inverted);
	__assign_bit(LINE_CLOCK, &levels, peer.clock ^ inverted);
	__assign_bit(LINE_IN, &levels, peer_in(&peer) ^ inverted);

	seq_printf(s, "set_multiple %lld\n", counters.set_multiple);
	seq_printf(s, "set %lld\n", counters.set);
	seq_printf(s, "get %lld\n", counters.get);
	seq_printf(s, "direction_output %lld\n", counters.direction_output);
	seq_printf(s, "direction_input %lld\n", counters.direction_input);
	seq_printf(s, "writes %lld\n", peer.writes);
	seq_printf(s, "breaches %lld\n", peer.breaches);
	seq_printf(s, "first_breach_write %lld\n", peer.first_breach_write);
	seq_printf(s, "rising_edges %lld\n", peer.pulses);
	seq_printf(s, "linked %d\n", peer.linked);
	seq_printf(s, "linked_at_pulse %lld\n", peer.linked_at_pulse);
	seq_printf(s, "exchanges %lld\n", peer.exchanges_since_link);
	seq_printf(s, "received %zu\n", peer.received_count);
	seq_printf(s, "received_dropped %lld\n", peer.received_dropped);
	seq_printf(s, "levels 0x%02lx\n", levels & 0xFF);
	seq_printf(s, "outputs 0x%02lx\n", outputs & 0xFF);
	seq_printf(s, "made_output 0x%02lx\n", configured.made_output & 0xFF);
	seq_printf(s, "made_input 0x%02lx\n", configured.made_input & 0xFF);
	seq_printf(s, "pull_up 0x%02lx\n", configured.pull_up & 0xFF);
	seq_printf(s, "pull_down 0x%02lx\n", configured.pull_down & 0xFF);
	seq_printf(s, "bias_disabled 0x%02lx\n", configured.bias_disabled & 0xFF);
	seq_printf(s, "phase %d\n", peer.options.phase);
	seq_printf(s, "silent %d\n", peer.options.silent);
	seq_printf(s, "bad_reply_at %lld\n", peer.options.bad_reply_at);
	seq_printf(s, "silent_at %lld\n", peer.options.silent_at);
	seq_printf(s, "inverted %d\n", inverted);
	return 0;
}
DEFINE_SHOW_ATTRIBUTE(state);

static ssize_t reset_write(struct file *file, const char __user *buf, size_t len, loff_t *ppos)
{
	int ret = test_chip_reset(file->private_data);

	return ret ? ret : len;
}

static const struct file_operations reset_fops = {
	.owner = THIS_MODULE,
	.open = simple_open,
	.write = reset_write,
	.llseek = noop_llseek,
};

void test_chip_debugfs_create(struct test_chip *chip)
{
	/* debugfs failures are not errors: the chip works without its files. */
	chip->debugfs = debugfs_create_dir(TEST_CHIP_LABEL, NULL);
	debugfs_create_file("received", 0400, chip->debugfs, chip, &received_fops);
	debugfs_create_file("state", 0400, chip->debugfs, chip, &state_fops);
	debugfs_create_file("reset", 0200, chip->debugfs, chip, &reset_fops);
}

void test_chip_debugfs_remove(struct test_chip *chip)
{
	debugfs_remove_recursive(chip->debugfs);
}
