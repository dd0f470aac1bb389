import { afterEach, describe, expect, it } from 'vitest';
import { phoneMask } from './phoneMask';

function attach(initial = '', placeholder = '') {
  const input = document.createElement('input');
  input.value = initial;
  if (placeholder) input.placeholder = placeholder;
  document.body.append(input);
  // What a form's bound state would see: the value at every input event.
  const seen: string[] = [];
  input.addEventListener('input', () => seen.push(input.value));
  const mask = phoneMask(input);
  return { input, seen, detach: () => mask?.destroy?.() };
}

function type(input: HTMLInputElement, text: string): void {
  input.value = text;
  input.dispatchEvent(new Event('input', { bubbles: true }));
}

afterEach(() => document.body.replaceChildren());

describe('phoneMask', () => {
  it('prepares the field on attaching', () => {
    const { input } = attach('89991234567');
    expect(input.getAttribute('inputmode')).toBe('tel');
    expect(input.placeholder).toBe('+7 (999) 123-45-67');
    expect(input.value).toBe('+7 (999) 123-45-67');
    expect(attach('', 'Рабочий').input.placeholder).toBe('Рабочий');
  });

  it.each([
    ['8 999 123 45 67', '+7 (999) 123-45-67'],
    ['+7 999 123 45 67', '+7 (999) 123-45-67'],
    ['999 123 45 67', '+7 (999) 123-45-67'],
    ['9', '+7 (9'],
    ['999', '+7 (999)'],
    ['9991', '+7 (999) 1'],
    ['7', ''],
    ['8', ''],
    ['+7 (', ''],
  ])('typing or pasting %j leaves %j in the field and in the form state', (text, phone) => {
    const { input, seen } = attach();
    type(input, text);
    expect(input.value).toBe(phone);
    expect(seen.at(-1)).toBe(phone);
  });

  it('announces a change once and leaves already formatted text alone', () => {
    const { input, seen } = attach();
    type(input, '9991234567');
    // The typed text, then the one event of the mask with the formatted text.
    expect(seen).toEqual(['9991234567', '+7 (999) 123-45-67']);
    seen.length = 0;
    type(input, '+7 (999) 123-45-6');
    expect(seen).toEqual(['+7 (999) 123-45-6']);
  });

  it('stops formatting once detached', () => {
    const { input, detach } = attach();
    detach();
    type(input, '89991234567');
    expect(input.value).toBe('89991234567');
  });
});
