/* SPDX-License-Identifier: GPL-2.0 */
/* clang-format off */
/*
 * The device at the other end of the cable, behind the test chip's lines:
 * the same shift register as device/simulated_device.cpp, driven by the
 * physical levels of OUT (data out) and CLOCK and answering on IN.
 *
 *   - On each rising edge of CLOCK it samples OUT; after each falling edge
 *     it presents its next bit on IN. Bit 7 of each byte it sends is
 *     presented after the previous byte's last falling edge. Every 8 pulses
 *     it has received a byte and loads the next byte to send.
 *   - Not linked, it sends 0x80 again and again and waits for 0xA0, which
 *     links it. Linked, it answers each exchange with the number of
 *     exchanges received since linking, modulo 256, and keeps every byte it
 *     receives (up to the buffer's capacity; the rest are counted).
 *   - Its byte boundary is free-running: `phase` pulses of its first byte
 *     have gone by before the first write.
 *
 * No locking here: the chip serialises every call under its spinlock. It
 * also builds in user space, where peer_device_check.cpp holds it against
 * lptsend's SimulatedDevice.
 */
#ifndef LPTSEND_TEST_PEER_DEVICE_H
#define LPTSEND_TEST_PEER_DEVICE_H

#ifdef __KERNEL__
#include <linux/types.h>
#else
#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>
typedef uint8_t u8;
typedef int64_t s64;
#endif

#ifdef __cplusplus
extern "C" {
#endif

struct peer_options {
	int phase;		/* 0 to 7; 7 links at the first attempt */
	bool silent;		/* IN reads low, no pulse taken: no device */
	s64 bad_reply_at;	/* linked exchange answered with ~count; -1: none */
	s64 silent_at;		/* linked exchange from which IN reads low, for good; -1: none */
};

struct peer_device {
	struct peer_options options;

	/* The wire as last driven (physical levels). */
	bool out;
	bool clock;
	s64 writes;		/* calls of peer_drive() */
	s64 breaches;		/* writes that broke a wire rule */
	s64 first_breach_write;	/* 1-based; 0: none */

	/* The shift register. */
	u8 receiving;
	u8 sending;
	int bits_done;		/* pulses of the current byte, 0 to 7 */
	bool presented_bit;
	bool gone_silent;

	bool linked;
	s64 pulses;		/* rising edges of CLOCK since the reset */
	s64 linked_at_pulse;	/* 0 while not linked */
	s64 exchanges_since_link;

	/* Bytes received once linked, the 0xA0 not counted. Not owned. */
	u8 *received;
	size_t received_capacity;
	size_t received_count;
	s64 received_dropped;	/* received past the capacity */
};

/*
 * Back to the state after power-on with `options`: wire low, nothing
 * received, counters zero. `buffer` (capacity bytes, may be NULL with 0)
 * takes the received bytes and must outlive the device's use.
 */
void peer_reset(struct peer_device *peer, const struct peer_options *options,
		u8 *buffer, size_t capacity);

/* One write of the wire: both lines' new physical levels at once. */
void peer_drive(struct peer_device *peer, bool out, bool clock);

/* The physical level the device presents on IN. */
bool peer_in(const struct peer_device *peer);

#ifdef __cplusplus
}
#endif

#endif
