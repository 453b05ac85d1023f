// The device end of an lptsend cable on an ATmega328P at 16 MHz (Arduino Uno
// or Nano): takes the PC's bytes and writes them out of the UART.
// SPDX-License-Identifier: MIT (see LICENSE at the top of the repository)
//
// One loop polls the clock. On each rising edge it takes the PC's bit; after
// each falling edge it puts out its own next bit. Rising edges are counted
// from power-up into bytes of eight. Until linked the device sends 0x80 and
// waits for a byte of 0xA0 at its own byte boundary; once linked it answers
// each exchange with the number of bytes received since the 0xA0, modulo
// 256, and writes every byte it receives out of the UART while the clock is
// low. A clock that stays low for 4 s puts the device back where power-up
// put it, ready for the next upload.

#include <avr/io.h>
#include <stdint.h>

#define CLOCK_PIN PD2    // Arduino D2: the PC's clock, DB-25 pin 3
#define FROM_PC_PIN PD4  // Arduino D4: the PC's data out, DB-25 pin 2
#define TO_PC_PIN PD5    // Arduino D5: the device's bit, DB-25 pin 12

#define IDLE_BYTE 0x80
#define REQUEST 0xA0
#define UART_UBRR 3        // 500000 baud with U2X at 16 MHz: 20 us a byte
#define IDLE_TICKS 62500u  // 4 s of Timer1 at 16 MHz / 1024
#define QUEUE_SIZE 64      // a power of two

static uint8_t queue[QUEUE_SIZE];  // received, not yet out of the UART

static void put_bit(uint8_t high) {
  if (high)
    PORTD |= _BV(TO_PC_PIN);
  else
    PORTD &= (uint8_t)~_BV(TO_PC_PIN);
}

int main(void) {
  uint8_t receiving = 0;  // bits taken so far, newest in bit 0
  uint8_t bits_done = 0;  // rising edges of the current byte, 0 to 7
  uint8_t to_send = (uint8_t)(IDLE_BYTE << 1);  // bits still to put out, next in bit 7
  uint8_t linked = 0;
  uint8_t count = 0;  // bytes received since the 0xA0
  uint8_t head = 0, tail = 0;
#ifdef MISS_ONE_PULSE
  uint8_t missed = 0;  // test build: one rising edge is lost
#endif

#ifndef NO_PIN_SETUP
  DDRD |= _BV(TO_PC_PIN);
  UCSR0A = _BV(U2X0);
  UBRR0 = UART_UBRR;
  UCSR0B = _BV(TXEN0);  // 8 data bits, no parity, 1 stop bit
#endif
  put_bit(1);  // bit 7 of 0x80, before the first rising edge
  OCR1A = IDLE_TICKS;
  TCCR1B = _BV(CS12) | _BV(CS10);  // Timer1 counts at 16 MHz / 1024

  for (;;) {
    // Clock low: pass on a received byte, and now and then (every 256
    // turns) see whether the clock has been still for long.
    uint8_t turns = 0;
    while (!(PIND & _BV(CLOCK_PIN))) {
      if (head != tail) {
        if (UCSR0A & _BV(UDRE0)) {
          UDR0 = queue[tail];
          tail = (tail + 1) & (QUEUE_SIZE - 1);
        }
      } else if (++turns == 0 && (TIFR1 & _BV(OCF1A))) {  // 4 s without a rising edge
        TIFR1 = _BV(OCF1A);
        receiving = bits_done = linked = count = 0;
        to_send = (uint8_t)(IDLE_BYTE << 1);
        put_bit(1);
      }
    }
    // Rising edge: take the PC's bit.
    const uint8_t pins = PIND;
    TCNT1 = 0;
#ifdef MISS_ONE_PULSE
    if (linked && count == 10 && bits_done == 0 && !missed) {
      missed = 1;
      while (PIND & _BV(CLOCK_PIN)) {
      }
      continue;
    }
#endif
    receiving = (uint8_t)((receiving << 1) | ((pins >> FROM_PC_PIN) & 1));
    if (++bits_done == 8) {
      bits_done = 0;
      if (!linked) {
        linked = (receiving == REQUEST);
        to_send = linked ? 0 : IDLE_BYTE;
      } else {
        queue[head] = receiving;
        head = (head + 1) & (QUEUE_SIZE - 1);
        to_send = ++count;
      }
    }
    while (PIND & _BV(CLOCK_PIN)) {
    }
    // Falling edge: put out the next bit; the PC reads it before the next
    // falling edge.
    put_bit(to_send & 0x80);
    to_send = (uint8_t)(to_send << 1);
  }
}
