// Stands in for the user's browser, dialler and mail program: a default
// application for http(s), tel and mailto addresses
// that writes each address it is given to a file instead of opening it. The
// app's real system opener (GIO) then runs unchanged. Call before the harness
// starts the driver, so the app inherits the settings.
import { readdirSync, readFileSync } from 'node:fs';
import { mkdir, readFile, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import { scratchFolder } from './scratch.ts';

export interface OpenedAddresses {
  /** The addresses opened so far, in order. */
  list(): Promise<string[]>;
  /** Whether no stand-in browser is still running (every open so far is in the list). */
  idle(): boolean;
}

const DESKTOP_ID = 'velmar-e2e-browser.desktop';

export async function recordExternalOpens(): Promise<OpenedAddresses> {
  const dir = await scratchFolder('velmar-opener-');
  const log = join(dir, 'opened.txt');
  const browser = join(dir, 'browser');
  await writeFile(browser, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${log}'\n`, { mode: 0o755 });
  await mkdir(join(dir, 'config'));
  await mkdir(join(dir, 'data/applications'), { recursive: true });
  await writeFile(
    join(dir, 'data/applications', DESKTOP_ID),
    [
      '[Desktop Entry]',
      'Type=Application',
      'Name=Test browser',
      `Exec=${browser} %u`,
      'NoDisplay=true',
      'MimeType=x-scheme-handler/http;x-scheme-handler/https;x-scheme-handler/tel;x-scheme-handler/mailto;',
      '',
    ].join('\n'),
  );
  await writeFile(
    join(dir, 'config/mimeapps.list'),
    ['http', 'https', 'tel', 'mailto'].reduce((text, scheme) => `${text}x-scheme-handler/${scheme}=${DESKTOP_ID}\n`, '[Default Applications]\n'),
  );
  process.env.XDG_CONFIG_HOME = join(dir, 'config');
  process.env.XDG_DATA_DIRS = `${join(dir, 'data')}:${process.env.XDG_DATA_DIRS || '/usr/local/share:/usr/share'}`;
  return {
    list: async () => {
      const text = await readFile(log, 'utf8').catch(() => '');
      return text.split('\n').filter(Boolean);
    },
    idle: () =>
      !readdirSync('/proc')
        .filter((entry) => /^\d+$/.test(entry))
        .some((pid) => {
          try {
            return readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes(browser);
          } catch {
            return false;
          }
        }),
  };
}
