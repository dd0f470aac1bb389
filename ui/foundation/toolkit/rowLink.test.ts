import { describe, expect, it, vi } from 'vitest';
import { rowLink } from './rowLink';

describe('rowLink', () => {
  it('opens on click and on Enter, is reachable with Tab, and ignores Enter from inside controls', () => {
    const row = document.createElement('tr');
    const inner = document.createElement('select');
    row.append(inner);
    const open = vi.fn();
    const action = rowLink(row, open);
    expect(row.tabIndex).toBe(0);
    expect(row).toHaveClass('clickable');

    row.click();
    row.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }));
    row.dispatchEvent(new KeyboardEvent('keydown', { key: ' ', bubbles: true }));
    inner.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }));
    expect(open).toHaveBeenCalledTimes(2);

    action?.destroy?.();
    row.click();
    expect(open).toHaveBeenCalledTimes(2);
  });
});
