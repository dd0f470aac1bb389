import { afterEach, describe, expect, it } from 'vitest';
import { emitHostEvent } from '../foundation/testing/fakeHost';
import { followDesktopContrast } from './contrast';

describe('followDesktopContrast', () => {
  let stop = () => {};
  afterEach(() => {
    stop();
    delete document.documentElement.dataset.contrast;
  });

  it('marks the root while the desktop asks for high contrast, and keeps a mark the host set before start', () => {
    document.documentElement.dataset.contrast = 'more';
    stop = followDesktopContrast();
    const seen = [document.documentElement.dataset.contrast];
    for (const detail of [{ high: false }, { high: true }, {}, null, { high: 'yes' }, { high: false }]) {
      emitHostEvent('contrast', detail);
      seen.push(document.documentElement.dataset.contrast);
    }
    expect(seen).toEqual(['more', undefined, 'more', 'more', 'more', 'more', undefined]);
  });
});
