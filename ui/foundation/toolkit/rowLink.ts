import type { Action } from 'svelte/action';

/**
 * Makes a table row open its record: a click, or Enter once Tab has reached
 * it. Every list uses it, so every list works from the keyboard.
 */
export const rowLink: Action<HTMLElement, () => void> = (row, open) => {
  let current = open;
  row.tabIndex = 0;
  row.classList.add('clickable');
  const onClick = () => current();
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
