// The web processes of this test file's program: WebKit's page processes whose
// parent runs the binary under test (other builds may run on the same machine).
import { readdirSync, readFileSync, readlinkSync, realpathSync } from 'node:fs';

function parentOf(pid: string): string | null {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    return stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1] ?? null;
  } catch {
    return null;
  }
}

function executableOf(pid: string): string | null {
  try {
    return readlinkSync(`/proc/${pid}/exe`);
  } catch {
    return null;
  }
}

function nameOf(pid: string): string {
  try {
    return readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
  } catch {
    return '';
  }
}

/** A page process of `binary` and the program that runs it. */
export interface WebProcess {
  pid: number;
  program: number;
}

/** The page processes of `binary` now. */
export function webProcessesOf(binary: string): WebProcess[] {
  const program = realpathSync(binary);
  const found: WebProcess[] = [];
  for (const pid of readdirSync('/proc').filter((entry) => /^\d+$/.test(entry))) {
    if (!nameOf(pid).startsWith('WebKitWebProces')) continue;
    const parent = parentOf(pid);
    if (parent && executableOf(parent) === program) {
      found.push({ pid: Number(pid), program: Number(parent) });
    }
  }
  return found;
}
