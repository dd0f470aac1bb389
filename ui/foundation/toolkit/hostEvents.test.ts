import { describe, expect, it } from 'vitest';
import { emitHostEvent } from '../testing/fakeHost';
import { onHostEvent } from './hostEvents';

describe('host events', () => {
  it('reach the handlers of their kind only, until unsubscribed', () => {
    const progress: unknown[] = [];
    const links: unknown[] = [];
    const stopProgress = onHostEvent('progress', (d) => progress.push(d));
    const stopLinks = onHostEvent('open-link', (d) => links.push(d));

    emitHostEvent('progress', { id: 1, done: 10 });
    emitHostEvent('open-link', { route: '/leads/5' });
    window.dispatchEvent(new CustomEvent('velmar-host', { detail: 'not an event' }));
    stopProgress();
    emitHostEvent('progress', { id: 1, done: 20 });
    stopLinks();

    expect(progress).toEqual([{ id: 1, done: 10 }]);
    expect(links).toEqual([{ route: '/leads/5' }]);
  });
});
