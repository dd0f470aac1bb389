import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { emitHostEvent } from '../testing/fakeHost';
import { Connection, retryPause } from './connection.svelte';

describe('retryPause', () => {
  it.each([
    [0, 5_000],
    [1, 10_000],
    [2, 30_000],
    [3, 60_000],
    [4, 60_000],
    [50, 60_000],
  ])('retry %i waits %i ms', (attempt, pause) => {
    expect(retryPause(attempt)).toBe(pause);
  });
});

describe('Connection', () => {
  let probes: number[];
  let found: number;
  let connection: Connection;
  let stop: () => void;
  const start = Date.now();

  beforeEach(() => {
    vi.useFakeTimers({ now: start });
    probes = [];
    found = 0;
    connection = new Connection(
      async () => {
        probes.push(Date.now() - start);
        throw new Error('сеть: Could not connect to server');
      },
      () => (found += 1),
    );
    stop = connection.listen();
  });

  afterEach(() => {
    stop();
    vi.useRealTimers();
  });

  it('probes after 5 s, 10 s and 30 s, then every minute, while the server stays away', async () => {
    emitHostEvent('connection', { online: false });
    expect(connection.lost).toBe(true);
    await vi.advanceTimersByTimeAsync(5 * 60_000);
    expect(probes).toEqual([5_000, 15_000, 45_000, 105_000, 165_000, 225_000, 285_000]);
    expect(found).toBe(0);
  });

  it('more failures while lost do not start the schedule over', async () => {
    emitHostEvent('connection', { online: false });
    await vi.advanceTimersByTimeAsync(4_000);
    emitHostEvent('connection', { online: false });
    await vi.advanceTimersByTimeAsync(1_000);
    expect(probes).toEqual([5_000]);
  });

  it('the first answer hides the bar, reloads once and ends the retries', async () => {
    emitHostEvent('connection', { online: false });
    await vi.advanceTimersByTimeAsync(5_000);
    emitHostEvent('connection', { online: true });
    emitHostEvent('connection', { online: true });
    expect(connection.lost).toBe(false);
    expect(found).toBe(1);
    await vi.advanceTimersByTimeAsync(10 * 60_000);
    expect(probes).toEqual([5_000]);
  });

  it('"Повторить" and the network coming back probe at once, each counting as a retry of the schedule', async () => {
    emitHostEvent('connection', { online: false });
    await vi.advanceTimersByTimeAsync(2_000);
    connection.retryNow();
    await vi.advanceTimersByTimeAsync(0);
    emitHostEvent('network', { available: true });
    await vi.advanceTimersByTimeAsync(0);
    emitHostEvent('network', { available: false });
    await vi.advanceTimersByTimeAsync(30_000);
    expect(probes).toEqual([2_000, 2_000, 32_000]);
  });

  it('nothing happens while the server answers', async () => {
    connection.retryNow();
    emitHostEvent('network', { available: true });
    emitHostEvent('connection', { online: true });
    emitHostEvent('connection', {});
    await vi.advanceTimersByTimeAsync(10 * 60_000);
    expect([connection.lost, probes, found]).toEqual([false, [], 0]);
  });

  it('stops listening and retrying when the frame goes', async () => {
    emitHostEvent('connection', { online: false });
    stop();
    await vi.advanceTimersByTimeAsync(10 * 60_000);
    emitHostEvent('connection', { online: true });
    expect([probes, found]).toEqual([[], 0]);
  });
});
