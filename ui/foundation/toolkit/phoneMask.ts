import type { Action } from 'svelte/action';
import { formatPhone } from './format';

const PLACEHOLDER = '+7 (999) 123-45-67';

const isDigit = (ch: string) => ch >= '0' && ch <= '9';
const digitsOf = (text: string) => Array.from(text).filter(isDigit).join('');

export interface MaskedEdit {
  text: string;
  caret: number;
}

/**
 * The field's text and caret after one edit. `previous` is the text before
 * the edit, `raw` and `caret` what the edit left.
 *
 * - An edit that deleted only formatting (Backspace over ")" or "-") deletes
 *   the digit on that side instead: otherwise "+7 (999" formats straight back
 *   to "+7 (999)" and the number could never be erased.
 * - The caret stays behind the same digit of the number, so it stays where
 *   the user is typing instead of jumping to the end.
 */
export function maskEdit(previous: string, raw: string, caret: number, inputType: string): MaskedEdit {
  let text = raw;
  let at = caret;
  const deleting = inputType.startsWith('delete');
  if (deleting && digitsOf(raw) === digitsOf(previous) && raw !== previous) {
    if (inputType === 'deleteContentForward') {
      const next = Array.from(text).findIndex((ch, i) => i >= at && isDigit(ch));
      if (next >= 0) text = text.slice(0, next) + text.slice(next + 1);
    } else {
      let before = at - 1;
      while (before >= 0 && !isDigit(text.charAt(before))) before--;
      if (before >= 0) {
        text = text.slice(0, before) + text.slice(before + 1);
        at = before;
      }
    }
  }
  const formatted = formatPhone(text);
  return { text: formatted, caret: caretAfterDigits(formatted, significantDigitsBefore(text, at)) };
}

/** How many digits of the number itself (without the country code 7 or 8) lie before `caret`. */
function significantDigitsBefore(text: string, caret: number): number {
  const all = digitsOf(text);
  const before = digitsOf(text.slice(0, caret)).length;
  const countryCode = all.startsWith('7') || all.startsWith('8') ? 1 : 0;
  return Math.min(10, Math.max(0, before - countryCode));
}

/** The position right after the `count`-th digit of the number in a formatted phone. */
function caretAfterDigits(formatted: string, count: number): number {
  if (formatted === '') return 0;
  const prefix = '+7 ('.length;
  if (count === 0) return Math.min(prefix, formatted.length);
  let seen = 0;
  for (let i = prefix; i < formatted.length; i++) {
    if (isDigit(formatted.charAt(i)) && ++seen === count) return i + 1;
  }
  return formatted.length;
}

const VALUE = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value') as PropertyDescriptor & {
  get(this: HTMLInputElement): string;
  set(this: HTMLInputElement, text: string): void;
};

/**
 * Keeps a text input in the phone form while the user types or pastes, and
 * when the screen sets its value (a record that arrived after the mask was
 * attached, whatever the order of `use:` and `bind:`). The formatted text is
 * announced with a fresh "input" event so bound form state holds it too; the
 * guard stops the mask from answering its own event.
 */
export const phoneMask: Action<HTMLInputElement> = (input) => {
  let dispatching = false;
  let writing = false;
  let previous = '';

  function announce(): void {
    dispatching = true;
    try {
      input.dispatchEvent(new Event('input', { bubbles: true }));
    } finally {
      dispatching = false;
    }
  }

  function reformat(inputType: string): boolean {
    const caret = input.selectionStart ?? input.value.length;
    const edit = maskEdit(previous, input.value, caret, inputType);
    previous = edit.text;
    if (edit.text === input.value) return false;
    writing = true;
    try {
      input.value = edit.text;
    } finally {
      writing = false;
    }
    if (document.activeElement === input) input.setSelectionRange(edit.caret, edit.caret);
    return true;
  }

  function onInput(event: Event): void {
    if (!dispatching && reformat(event instanceof InputEvent ? event.inputType : '')) announce();
  }

  // A value written by the screen passes through here. It is formatted once
  // the write has finished (before the next paint), and the form state learns
  // the formatted text; text typed meanwhile was formatted by its own event.
  Object.defineProperty(input, 'value', {
    configurable: true,
    get: () => VALUE.get.call(input),
    set: (text: string) => {
      VALUE.set.call(input, text);
      if (!dispatching && !writing) queueMicrotask(() => input.isConnected && reformat('') && announce());
    },
  });

  input.setAttribute('inputmode', 'tel');
  if (!input.placeholder) input.placeholder = PLACEHOLDER;
  if (input.value && reformat('')) announce();
  previous = input.value;
  input.addEventListener('input', onInput);
  return {
    destroy() {
      input.removeEventListener('input', onInput);
      delete (input as { value?: string }).value;
    },
  };
};
