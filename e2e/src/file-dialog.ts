// The host's native GTK file dialogs, answered as a user does from the keyboard:
// Ctrl+L for the location, the whole path typed, Return. WebDriver cannot reach
// these windows, so xdotool types into them on the test display.
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';

const run = promisify(execFile);
const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

const MAIN_WINDOW = 'Velmar';
export const SAVE_DIALOG = 'Сохранить файл';

async function visibleWindow(title: string): Promise<string | null> {
  try {
    const { stdout } = await run('xdotool', ['search', '--onlyvisible', '--name', `^${title}$`]);
    return stdout.trim().split('\n')[0] || null;
  } catch {
    return null; // xdotool fails when nothing matches
  }
}

async function waitForWindow(title: string, present: boolean, timeoutMs: number): Promise<string | null> {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const window = await visibleWindow(title);
    if ((window !== null) === present) return window;
    if (Date.now() > deadline) return window;
    await sleep(100);
  }
}

async function focusMainWindow(): Promise<void> {
  const main = await visibleWindow(MAIN_WINDOW);
  if (main !== null) await run('xdotool', ['windowfocus', '--sync', main]);
}

async function focusedWindow(): Promise<string> {
  return (await run('xdotool', ['getwindowfocus'])).stdout.trim();
}

/**
 * Waits for the dialog titled `title`, chooses `path` in it and accepts it.
 * The dialog checks a typed path in the background and ignores Return until
 * it has, so Return is pressed again while the dialog still has the focus;
 * keys typed before the dialog took input at all are lost, so then the path
 * is typed again. Without a window manager nobody gives the focus back to the
 * app's window when the dialog closes, so this does as one would.
 */
export async function answerFileDialog(title: string, path: string, timeoutMs = 10000): Promise<void> {
  const window = await waitForWindow(title, true, timeoutMs);
  if (window === null) throw new Error(`no «${title}» dialog appeared`);
  for (let typing = 1; typing <= 3; typing++) {
    await run('xdotool', ['windowfocus', '--sync', window]);
    await run('xdotool', ['key', '--clearmodifiers', 'ctrl+l', 'ctrl+a']);
    await run('xdotool', ['type', '--delay', '15', path]);
    for (let press = 1; press <= 5; press++) {
      // Only ever into the dialog: a stray Return would press a button of the page.
      if ((await visibleWindow(title)) !== window || (await focusedWindow()) !== window) break;
      await run('xdotool', ['key', 'Return']);
      if ((await waitForWindow(title, false, 700)) === null) return focusMainWindow();
    }
    if ((await visibleWindow(title)) === null) return focusMainWindow();
  }
  throw new Error(`the «${title}» dialog did not take ${path}`);
}
