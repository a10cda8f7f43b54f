#pragma once

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

// A fixed ring of bytes between the chip's UART and the serial port; one thread only.
typedef struct byte_queue
{
    uint8_t data[4096];
    size_t head; // next byte to take
    size_t count;
} byte_queue;

static inline size_t byte_queue_space(const byte_queue* queue)
{
    return sizeof queue->data - queue->count;
}

static inline bool byte_queue_push(byte_queue* queue, uint8_t byte)
{
    if (byte_queue_space(queue) == 0)
        return false;
    queue->data[(queue->head + queue->count++) % sizeof queue->data] = byte;
    return true;
}

static inline uint8_t byte_queue_take(byte_queue* queue)
{
    const uint8_t byte = queue->data[queue->head];
    queue->head = (queue->head + 1) % sizeof queue->data;
    --queue->count;
    return byte;
}

// The longest run of queued bytes that lies in one piece, for a single write().
static inline size_t byte_queue_contiguous(const byte_queue* queue)
{
    const size_t to_end = sizeof queue->data - queue->head;
    return queue->count < to_end ? queue->count : to_end;
}

static inline void byte_queue_drop(byte_queue* queue, size_t count)
{
    queue->head = (queue->head + count) % sizeof queue->data;
    queue->count -= count;
}

static inline void byte_queue_clear(byte_queue* queue)
{
    queue->head = 0;
    queue->count = 0;
}
