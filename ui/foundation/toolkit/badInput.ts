/**
 * The first field in `root` whose text the webview could not read as a value
 * (a date with its time missing, a segment cleared with Backspace) and the
 * sentence that refuses the save. Such a field reads as empty, so sending it
 * would erase the stored value without a word.
 */
export function badInput(root: ParentNode): { field: HTMLInputElement; sentence: string } | null {
  for (const field of root.querySelectorAll('input')) {
    if (!field.validity.badInput) continue;
    const label = (field.labels?.[0]?.textContent ?? field.getAttribute('aria-label') ?? '').replace(/\s*\*$/, '').trim();
    return { field, sentence: `Поле «${label}» заполнено не полностью: допишите его или очистите.` };
  }
  return null;
}
