import type { Action } from 'svelte/action';
import { formatPhone } from './format';

const PLACEHOLDER = '+7 (999) 123-45-67';

/**
 * Keeps a text input in the phone form while the user types or pastes. The
 * formatted text is announced with a fresh "input" event so bound form state
 * holds it too; the guard stops the mask from answering its own event.
 */
export const phoneMask: Action<HTMLInputElement> = (input) => {
  let dispatching = false;

  function reformat(): void {
    const formatted = formatPhone(input.value);
    if (formatted === input.value) return;
    input.value = formatted;
    dispatching = true;
    try {
      input.dispatchEvent(new Event('input', { bubbles: true }));
    } finally {
      dispatching = false;
    }
  }

  function onInput(): void {
    if (!dispatching) reformat();
  }

  input.setAttribute('inputmode', 'tel');
  if (!input.placeholder) input.placeholder = PLACEHOLDER;
  if (input.value) reformat();
  input.addEventListener('input', onInput);
  return {
    destroy() {
      input.removeEventListener('input', onInput);
    },
  };
};
