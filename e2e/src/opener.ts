// The system opener as the app meets it, with a recorder as the default web
// browser: GIO reads the default handler of http(s) from the test's private
// XDG folders (scripts/with-keyring gives every run its own), so what the app
// hands to the opener is written to a file instead of starting a browser.
import { chmodSync, existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

const DESKTOP_ID = 'velmar-test-browser.desktop';

function privateFolder(name: 'XDG_DATA_HOME' | 'XDG_CONFIG_HOME'): string {
  const folder = process.env[name];
  // Outside the private session this would change the user's own default browser.
  if (!folder || !process.env.HOME || !folder.startsWith(process.env.HOME) || !process.env.HOME.includes('velmar-home.')) {
    throw new Error(`${name} is not the private test folder; run under scripts/with-keyring`);
  }
  return folder;
}

/** Installs the recorder before the app starts; `opened()` lists the addresses it received. */
export function installBrowserRecorder(): { opened(): string[] } {
  const data = privateFolder('XDG_DATA_HOME');
  const config = privateFolder('XDG_CONFIG_HOME');
  const applications = join(data, 'applications');
  mkdirSync(applications, { recursive: true });
  mkdirSync(config, { recursive: true });
  const log = join(data, 'opened-urls.txt');
  const script = join(data, 'record-url.sh');
  writeFileSync(script, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${log}'\n`);
  chmodSync(script, 0o755);
  writeFileSync(
    join(applications, DESKTOP_ID),
    [
      '[Desktop Entry]',
      'Type=Application',
      'Name=Test browser',
      `Exec=${script} %u`,
      'MimeType=x-scheme-handler/http;x-scheme-handler/https;',
      'NoDisplay=true',
      '',
    ].join('\n'),
  );
  writeFileSync(
    join(config, 'mimeapps.list'),
    `[Default Applications]\nx-scheme-handler/http=${DESKTOP_ID}\nx-scheme-handler/https=${DESKTOP_ID}\n`,
  );
  return {
    opened: () => (existsSync(log) ? readFileSync(log, 'utf8').split('\n').filter(Boolean) : []),
  };
}
