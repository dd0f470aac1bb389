import { render, screen } from '@testing-library/svelte';
import { createRawSnippet, flushSync } from 'svelte';
import { get } from 'svelte/store';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import ReadOnlyWhenStored from '../components/ReadOnlyWhenStored.svelte';
import { emitHostEvent, installFakeHost, type FakeHost } from '../testing/fakeHost';
import { api } from './api';
import { OFFLINE_WRITE, resetStoredAnswers, storedAnswers, storedAtText } from './offline';

const KEPT_AT = new Date(2026, 11, 15, 14, 5).getTime();

// A host whose GETs are answered from its store: the `offline` event goes
// out just before the answer, as the real host sends it.
function hostServingKept(kept: Set<string>): FakeHost {
  return installFakeHost({
    api_request: (args) => {
      if (args.method === 'GET' && kept.has(args.path as string)) {
        emitHostEvent('offline', { path: args.path, storedAt: KEPT_AT });
      }
      return { items: [], total: 0 };
    },
  });
}

describe('kept answers', () => {
  let kept: Set<string>;
  let host: FakeHost;
  beforeEach(() => {
    resetStoredAnswers();
    kept = new Set();
    host = hostServingKept(kept);
  });
  afterEach(() => resetStoredAnswers());

  it('a kept answer sets the time, a fresh one clears it', async () => {
    kept.add('/api/v1/objects');
    await api.get('/api/v1/objects');
    expect(get(storedAnswers)).toBe(KEPT_AT);
    await api.get('/api/v1/team');
    expect(get(storedAnswers)).toBeNull();
  });

  it('an event for another path does not mark this answer', async () => {
    emitHostEvent('offline', { path: '/api/v1/other', storedAt: KEPT_AT });
    await api.get('/api/v1/objects');
    expect(get(storedAnswers)).toBeNull();
  });

  it.each([
    ['post', () => api.post('/api/v1/objects/1', { a: 1 })],
    ['put', () => api.put('/api/v1/objects/1', { a: 1 })],
    ['patch', () => api.patch('/api/v1/objects/1', { a: 1 })],
    ['del', () => api.del('/api/v1/objects/1')],
    ['upload', () => api.upload('/api/v1/objects/1/photos', '/tmp/p.jpg')],
  ])('%s is refused at once while kept answers show, and nothing is sent', async (_, write) => {
    kept.add('/api/v1/objects/1');
    await api.get('/api/v1/objects/1');
    const sentBefore = host.calls.length;
    await expect(write()).rejects.toThrow(OFFLINE_WRITE);
    expect(host.calls.length).toBe(sentBefore);

    kept.clear();
    await api.get('/api/v1/objects/1');
    host.on('api_upload', () => null);
    await expect(write()).resolves.not.toBeUndefined();
    expect(host.calls.length).toBe(sentBefore + 2);
  });

  it('the screen area is disabled while kept answers show', async () => {
    const content = createRawSnippet(() => ({
      render: () => '<div><input aria-label="Цена" /><button type="button">Сохранить</button></div>',
    }));
    render(ReadOnlyWhenStored, { children: content });
    expect(screen.getByLabelText('Цена')).toBeEnabled();
    kept.add('/api/v1/objects/1');
    await api.get('/api/v1/objects/1');
    flushSync();
    expect(screen.getByLabelText('Цена')).toBeDisabled();
    expect(screen.getByRole('button', { name: 'Сохранить' })).toBeDisabled();
    kept.clear();
    await api.get('/api/v1/objects/1');
    flushSync();
    expect(screen.getByLabelText('Цена')).toBeEnabled();
  });
});

describe('storedAtText', () => {
  const now = new Date(2026, 11, 15, 18, 0);
  it.each([
    ['today: the time only', new Date(2026, 11, 15, 14, 5), ' · данные на 14:05'],
    ['just after midnight', new Date(2026, 11, 15, 0, 7), ' · данные на 00:07'],
    ['an earlier day: the date too', new Date(2026, 11, 14, 23, 59), ' · данные на 14.12 23:59'],
  ])('%s', (_, at, text) => {
    expect(storedAtText(at.getTime(), now)).toBe(text);
  });
});
