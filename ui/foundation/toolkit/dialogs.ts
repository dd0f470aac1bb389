import { invoke } from './host';
import { httpUrl } from './urls';

interface FileFilter {
  name: string;
  extensions: string[];
}

type OpenAnswer = string | string[] | null;

const IMAGE_FILTER: FileFilter = {
  name: 'Изображения',
  extensions: ['jpg', 'jpeg', 'png', 'webp', 'gif', 'heic'],
};
const PDF_FILTER: FileFilter = { name: 'PDF', extensions: ['pdf'] };

function openDialog(multiple: boolean, filters: FileFilter[]): Promise<OpenAnswer> {
  return invoke<OpenAnswer>('plugin:dialog|open', { options: { multiple, filters } });
}

/** Native open dialog for images; an empty list when the user cancels. */
export async function pickImages(multiple = true): Promise<string[]> {
  const answer = await openDialog(multiple, [IMAGE_FILTER]);
  if (answer == null) return [];
  return Array.isArray(answer) ? answer : [answer];
}

/** Native open dialog for one file of any kind; null when the user cancels. */
export async function pickFile(): Promise<string | null> {
  const answer = await openDialog(false, []);
  if (Array.isArray(answer)) return answer[0] ?? null;
  return answer ?? null;
}

/**
 * Opens a web address in the user's browser. Every address the page opens
 * comes from a server answer, so only http(s) addresses leave the page.
 */
export async function openExternal(url: string): Promise<void> {
  if (httpUrl(url) === null) throw new Error('Недопустимый адрес ссылки');
  await invoke('plugin:opener|open_url', { url });
}

/** Hands a "tel:" or "mailto:" address to the system's dialler or mail program. */
export async function openContact(href: string): Promise<void> {
  if (!href.startsWith('tel:') && !href.startsWith('mailto:')) throw new Error('Недопустимый адрес ссылки');
  await invoke('plugin:opener|open_url', { url: href });
}

/**
 * Asks where to save a server PDF, downloads it there and opens it.
 * False when the user cancels; a failed download propagates.
 */
export async function savePdfAndOpen(path: string, fileName: string): Promise<boolean> {
  const savePath = await invoke<string | null>('plugin:dialog|save', {
    options: { defaultPath: fileName, filters: [PDF_FILTER] },
  });
  if (!savePath) return false;
  await invoke('api_download', { path, savePath });
  try {
    await invoke('plugin:opener|open_path', { path: savePath });
  } catch {
    // The file is saved; not being able to open it is no failure of the save.
  }
  return true;
}

/** Asked before edits that were not saved are dropped (leaving a card, closing a modal). */
export const UNSAVED_QUESTION = 'Есть несохранённые изменения. Уйти без сохранения?';

/** The window's native OK/Cancel prompt before a destructive operation. */
export function confirmed(question: string): boolean {
  return window.confirm(question);
}
