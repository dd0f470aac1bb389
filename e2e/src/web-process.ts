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

/** Process ids of the page processes of `binary`. */
export function webProcessesOf(binary: string): number[] {
  const program = realpathSync(binary);
  const found: number[] = [];
  for (const pid of readdirSync('/proc').filter((entry) => /^\d+$/.test(entry))) {
    let name = '';
    try {
      name = readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
    } catch {
      continue;
    }
    if (!name.startsWith('WebKitWebProces')) continue;
    const parent = parentOf(pid);
    if (parent && executableOf(parent) === program) found.push(Number(pid));
  }
  return found;
}
