// The keyboard shortcuts of the frame: which keys do what. The frame carries
// the actions out; this table is the one place that names the keys.

export type ShortcutAction =
  | { kind: 'section'; index: number }
  | { kind: 'reload' }
  | { kind: 'create' }
  | { kind: 'search' }
  | { kind: 'back' }
  | { kind: 'forward' }
  | { kind: 'quit' }
  | { kind: 'help' };

/** The keys as the help and the tooltips name them, in the order the help lists them. */
export const SHORTCUT_HELP: readonly (readonly [string, string])[] = [
  ['Ctrl+1 … Ctrl+9', 'разделы боковой панели по порядку'],
  ['Ctrl+R, F5', 'обновить данные экрана'],
  ['Ctrl+N', 'создать запись на экране («+ …»)'],
  ['Ctrl+F', 'поиск или первый фильтр экрана'],
  ['Alt+←, Alt+→', 'назад и вперёд по экранам'],
  ['Ctrl+Q', 'выйти из программы'],
  ['Ctrl+/, F1', 'этот список'],
];

export interface KeyLike {
  key: string;
  code?: string;
  ctrlKey: boolean;
  altKey: boolean;
  shiftKey: boolean;
  metaKey: boolean;
}

/**
 * The action of a key press, or null. `typing` is true while a text field has
 * focus: then only keys held with Ctrl or Alt count, so F1 and F5 type nothing
 * away and do nothing.
 */
export function shortcutFor(event: KeyLike, typing: boolean): ShortcutAction | null {
  if (event.metaKey) return null;
  if (event.altKey && !event.ctrlKey && !event.shiftKey) {
    if (event.key === 'ArrowLeft') return { kind: 'back' };
    if (event.key === 'ArrowRight') return { kind: 'forward' };
    return null;
  }
  if (event.ctrlKey && !event.altKey) {
    // The digit row by its code, so a keyboard layout or Shift does not change it.
    const digit = /^Digit([1-9])$/.exec(event.code ?? '')?.[1] ?? (/^[1-9]$/.test(event.key) ? event.key : undefined);
    if (digit !== undefined && !event.shiftKey) return { kind: 'section', index: Number(digit) - 1 };
    if (event.shiftKey) return null;
    switch (event.code ?? '') {
      case 'KeyR':
        return { kind: 'reload' };
      case 'KeyN':
        return { kind: 'create' };
      case 'KeyF':
        return { kind: 'search' };
      case 'KeyQ':
        return { kind: 'quit' };
      case 'Slash':
        return { kind: 'help' };
    }
    return event.key === '/' ? { kind: 'help' } : null;
  }
  if (event.ctrlKey || event.altKey || event.shiftKey || typing) return null;
  if (event.key === 'F5') return { kind: 'reload' };
  if (event.key === 'F1') return { kind: 'help' };
  return null;
}

/** Whether the element takes typed text (the plain-key shortcuts wait meanwhile). */
export function isTyping(element: Element | null): boolean {
  if (!(element instanceof HTMLElement)) return false;
  if (element.isContentEditable) return true;
  if (element instanceof HTMLTextAreaElement || element instanceof HTMLSelectElement) return true;
  if (!(element instanceof HTMLInputElement)) return false;
  return !['button', 'checkbox', 'radio', 'submit', 'reset', 'file', 'color', 'range', 'image'].includes(element.type);
}
