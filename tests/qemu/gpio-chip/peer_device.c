// SPDX-License-Identifier: GPL-2.0
/* The device behind the test chip's lines; see peer_device.h. */
#include "peer_device.h"

#ifdef __KERNEL__
#include <linux/string.h>
#else
#include <string.h>
#endif

#define IDLE_BYTE 0x80	/* sent while not linked */
#define REQUEST 0xA0	/* received: linked */

static bool bit_of(u8 byte, int bit)
{
	return (byte >> bit) & 1;
}

static void reached_exchange(struct peer_device *peer, s64 exchange)
{
	u8 count = exchange & 0xFF;

	peer->sending = peer->options.bad_reply_at == exchange ? (u8)~count : count;
	if (peer->options.silent_at == exchange)
		peer->gone_silent = true;
}

static void byte_received(struct peer_device *peer, u8 byte)
{
	if (!peer->linked) {
		if (byte == REQUEST) {
			peer->linked = true;
			peer->linked_at_pulse = peer->pulses;
			reached_exchange(peer, 0);
		} else {
			peer->sending = IDLE_BYTE;
		}
		return;
	}
	if (peer->received_count < peer->received_capacity)
		peer->received[peer->received_count++] = byte;
	else
		peer->received_dropped++;
	peer->exchanges_since_link++;
	reached_exchange(peer, peer->exchanges_since_link);
}

static void rising_edge(struct peer_device *peer, bool out)
{
	/* No device at the other end, or one gone: nothing takes the pulse. */
	if (peer->gone_silent || peer->options.silent)
		return;
	peer->receiving = (peer->receiving << 1) | out;
	if (++peer->bits_done == 8) {
		peer->bits_done = 0;
		byte_received(peer, peer->receiving);
	}
}

static void falling_edge(struct peer_device *peer)
{
	/*
	 * After a byte's last pulse bits_done is back at 0: bit 7 of the next
	 * byte goes out, ready for that byte's first rising edge.
	 */
	peer->presented_bit = !peer->gone_silent &&
			      bit_of(peer->sending, 7 - peer->bits_done);
}

void peer_reset(struct peer_device *peer, const struct peer_options *options,
		u8 *buffer, size_t capacity)
{
	memset(peer, 0, sizeof(*peer));
	peer->options = *options;
	peer->received = buffer;
	peer->received_capacity = capacity;
	peer->sending = IDLE_BYTE;
	/*
	 * The phase's pulses have already shifted out the first bits of 0x80:
	 * the device stands inside its byte.
	 */
	peer->bits_done = options->phase & 7;
	peer->presented_bit = bit_of(peer->sending, 7 - peer->bits_done);
}

void peer_drive(struct peer_device *peer, bool out, bool clock)
{
	bool out_changed = out != peer->out;
	bool clock_changed = clock != peer->clock;
	bool rising = clock && !peer->clock;
	bool falling = !clock && peer->clock;

	peer->writes++;
	/*
	 * The wire rules the PC keeps: data held while the clock is high, and
	 * never the clock and data changed in the same write.
	 */
	if ((peer->clock && out_changed) || (clock_changed && out_changed)) {
		if (peer->breaches++ == 0)
			peer->first_breach_write = peer->writes;
	}
	peer->out = out;
	peer->clock = clock;
	if (rising) {
		peer->pulses++;
		rising_edge(peer, out);
	}
	if (falling)
		falling_edge(peer);
}

bool peer_in(const struct peer_device *peer)
{
	return !peer->options.silent && peer->presented_bit;
}
