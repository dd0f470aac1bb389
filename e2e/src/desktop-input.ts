// Real key presses into the app's windows (XTEST through xdotool), for what
// WebDriver cannot reach: the window's own shortcuts and the native dialogs.
import { execFile, spawn } from 'node:child_process';
import { promisify } from 'node:util';

const run = promisify(execFile);
const pause = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

const MAIN_WINDOW = 'Velmar';
export const OPEN_DIALOG = 'Открыть файл';
export const SAVE_DIALOG = 'Сохранить файл';

/** Presses keys in the main window; "type:text" types the text. */
export async function pressKeys(...keys: string[]): Promise<void> {
  const main = await visibleWindow(MAIN_WINDOW);
  if (main === null) throw new Error('the app window is not shown');
  await run('xdotool', ['windowfocus', '--sync', main]);
  for (const key of keys) {
    if (key.startsWith('type:')) await run('xdotool', ['type', '--delay', '20', key.slice(5)]);
    else await run('xdotool', ['key', key]);
    await pause(100);
  }
}

/** The shown windows titled exactly `title`, of every program on the display. */
export async function visibleWindows(title = MAIN_WINDOW): Promise<string[]> {
  try {
    const { stdout } = await run('xdotool', ['search', '--onlyvisible', '--name', `^${title}$`]);
    return stdout.trim().split('\n').filter(Boolean);
  } catch {
    return []; // xdotool fails when nothing matches
  }
}

async function visibleWindow(title: string): Promise<string | null> {
  return (await visibleWindows(title))[0] ?? null;
}

/** Takes a window off the screen behind its program's back, as minimising does. */
export async function hideWindow(window: string): Promise<void> {
  await run('xdotool', ['windowunmap', '--sync', window]);
}

async function waitForWindow(title: string, present: boolean, timeoutMs: number): Promise<string | null> {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const window = await visibleWindow(title);
    if ((window !== null) === present) return window;
    if (Date.now() > deadline) return window;
    await pause(100);
  }
}

async function focusMainWindow(): Promise<void> {
  const main = await visibleWindow(MAIN_WINDOW);
  if (main !== null) await run('xdotool', ['windowfocus', '--sync', main]);
}

export async function focusedWindow(): Promise<string> {
  return (await run('xdotool', ['getwindowfocus'])).stdout.trim();
}

/**
 * Puts `text` on the clipboard. xclip stays behind to hand it out until another
 * program takes the clipboard or the display goes away.
 */
async function toClipboard(text: string): Promise<void> {
  const xclip = spawn('xclip', ['-selection', 'clipboard', '-i'], { stdio: ['pipe', 'ignore', 'ignore'] });
  const exited = new Promise<number | null>((resolve, reject) => {
    xclip.once('error', reject);
    xclip.once('exit', resolve);
  });
  xclip.stdin.end(text);
  const code = await exited;
  if (code !== 0) throw new Error(`xclip exited with ${code}`);
}

/**
 * Waits for the dialog titled `title`, chooses `path` in it and accepts it.
 * The path is pasted, not typed: typed key by key, letters outside ASCII came
 * out wrong now and then, and the location bar's completion could interleave
 * with the keys, so the dialog got a file that does not exist.
 * The dialog checks a typed path in the background and ignores Return until
 * it has, so Return is pressed again while the dialog still has the focus;
 * keys pressed before the dialog took input at all are lost, so then the path
 * is pasted again. Without a window manager nobody gives the focus back to the
 * app's window when the dialog closes, so this does as one would.
 */
export async function answerFileDialog(title: string, path: string, timeoutMs = 10000): Promise<void> {
  const window = await waitForWindow(title, true, timeoutMs);
  if (window === null) throw new Error(`no «${title}» dialog appeared`);
  await toClipboard(path);
  for (let typing = 1; typing <= 3; typing++) {
    await run('xdotool', ['windowfocus', '--sync', window]);
    await run('xdotool', ['key', '--clearmodifiers', 'ctrl+l', 'ctrl+a', 'ctrl+v']);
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
