// Real key presses into the app's windows (XTEST through xdotool), for what
// WebDriver cannot reach: the window's own shortcuts and the native dialogs.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';

const run = promisify(execFile);
const pause = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

async function findWindow(title: string): Promise<string> {
  const found = await run('xdotool', ['search', '--onlyvisible', '--name', `^${title}$`]).catch(
    () => ({ stdout: '' }),
  );
  return found.stdout.trim().split('\n')[0];
}

/** Presses keys in the main window; "type:text" types the text. */
export async function pressKeys(...keys: string[]): Promise<void> {
  await run('xdotool', ['windowfocus', '--sync', await findWindow('Velmar')]);
  for (const key of keys) {
    if (key.startsWith('type:')) await run('xdotool', ['type', '--delay', '20', key.slice(5)]);
    else await run('xdotool', ['key', key]);
    await pause(100);
  }
}

/**
 * Answers a native file dialog as a user would: types the path into its
 * location field and presses Enter (again, should a key press get lost).
 */
export async function answerFileDialog(title: string, path: string, open: boolean): Promise<void> {
  for (let attempt = 0; attempt < 3; attempt++) {
    let window = '';
    for (let wait = 0; wait < 50 && !window; wait++) {
      window = await findWindow(title);
      if (!window) await pause(100);
    }
    if (!window) {
      assert.ok(attempt > 0, `the dialog "${title}" did not open`);
      return;
    }
    await run('xdotool', ['windowfocus', '--sync', window]);
    await pause(300);
    if (open) await run('xdotool', ['key', 'ctrl+l']); // the location field
    await pause(200);
    await run('xdotool', ['key', 'ctrl+a']);
    await run('xdotool', ['type', '--delay', '30', path]);
    await pause(300);
    await run('xdotool', ['key', 'Return']);
    for (let wait = 0; wait < 20; wait++) {
      await pause(100);
      if (!(await findWindow(title))) return;
    }
  }
  assert.fail(`the dialog "${title}" did not take ${path}`);
}
