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

  it('leaves a click on a link inside the row to the link', () => {
    const row = document.createElement('tr');
    const cell = document.createElement('td');
    const link = document.createElement('a');
    link.href = 'tel:+79991234567';
    const inside = document.createElement('b');
    link.append(inside);
    cell.append(link);
    row.append(cell);
    const open = vi.fn();
    rowLink(row, open);

    inside.click();
    link.addEventListener('click', (event) => event.preventDefault());
    link.click();
    expect(open).not.toHaveBeenCalled();
    cell.click();
    expect(open).toHaveBeenCalledTimes(1);
  });
});
