import type { Action } from 'svelte/action';

/**
 * Makes a table row open its record: a click, or Enter once Tab has reached
 * it. Every list uses it, so every list works from the keyboard.
 */
export const rowLink: Action<HTMLElement, () => void> = (row, open) => {
  let current = open;
  row.tabIndex = 0;
  row.classList.add('clickable');
  // A link inside the row (a phone, an e-mail, another record) goes where it points, not to the row's record.
  const onClick = (event: MouseEvent) => {
    if (event.target instanceof Element && event.target.closest('a[href]')) return;
    current();
  };
  const onKey = (event: KeyboardEvent) => {
    if (event.key === 'Enter' && event.target === row) {
      event.preventDefault();
      current();
    }
  };
  row.addEventListener('click', onClick);
  row.addEventListener('keydown', onKey);
  return {
    update(next) {
      current = next;
    },
    destroy() {
      row.removeEventListener('click', onClick);
      row.removeEventListener('keydown', onKey);
    },
  };
};
