// Starting and measuring the programs under test.
import { spawn, type ChildProcess } from 'node:child_process';
import { readFileSync, readdirSync } from 'node:fs';
import { readFile, rm, writeFile } from 'node:fs/promises';
import { join } from 'node:path';

export const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

/**
 * A wrapper that records the moment the program is started, in the wall
 * clock (CLOCK_REALTIME, the clock of the page's Date.now()); exec keeps the pid.
 */
export async function stampedLauncher(dir: string, binary: string): Promise<string> {
  const wrapper = join(dir, `start-${binary.split('/').pop()}`);
  await writeFile(
    wrapper,
    `#!/bin/sh\necho "$$ $(date +%s%N)" > "${wrapper}.stamp"\nexec "${binary}" "$@"\n`,
    { mode: 0o755 },
  );
  return wrapper;
}

export interface Stamp {
  pid: number;
  /** Milliseconds since the epoch. */
  startMs: number;
}

export async function readStamp(wrapper: string): Promise<Stamp> {
  const [pid, ns] = (await readFile(`${wrapper}.stamp`, 'utf8')).trim().split(' ');
  await rm(`${wrapper}.stamp`);
  return { pid: Number(pid), startMs: Number(BigInt(ns) / 1000n) / 1000 };
}

/** PSS in kB of a process and every descendant (its web and network processes). */
export function pssKb(root: number): number {
  return [...memoryByProcess(root).values()].reduce((a, b) => a + b.pss, 0);
}

export interface Memory {
  /** kB; a shared page counts divided by the processes mapping it, ours or anyone's. */
  pss: number;
  /** kB; a shared page counts whole, whoever else maps it. */
  rss: number;
}

/** Memory of a process and each descendant, by program name. */
export function memoryByProcess(root: number): Map<string, Memory> {
  const children = new Map<number, number[]>();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      children.set(ppid, [...(children.get(ppid) ?? []), Number(entry)]);
    } catch {
      // gone meanwhile
    }
  }
  const byName = new Map<string, Memory>();
  const queue = [root];
  while (queue.length) {
    const pid = queue.pop()!;
    try {
      const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
      const name = readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
      const field = (key: string) => Number(rollup.match(new RegExp(`^${key}:\\s+(\\d+) kB`, 'm'))?.[1] ?? 0);
      const before = byName.get(name) ?? { pss: 0, rss: 0 };
      byName.set(name, { pss: before.pss + field('Pss'), rss: before.rss + field('Rss') });
    } catch {
      // gone meanwhile
    }
    queue.push(...(children.get(pid) ?? []));
  }
  return byName;
}

/**
 * CPU time in ms (user + system) a process has used so far, summed over its
 * threads from the scheduler's own nanosecond count; a thread that has ended
 * no longer counts.
 */
export function cpuMs(pid: number): number {
  let ns = 0;
  for (const task of readdirSync(`/proc/${pid}/task`)) {
    try {
      ns += Number(readFileSync(`/proc/${pid}/task/${task}/schedstat`, 'utf8').split(' ')[0]);
    } catch {
      // gone meanwhile
    }
  }
  return ns / 1e6;
}

export async function stopChild(child: ChildProcess): Promise<void> {
  if (child.exitCode !== null || child.signalCode !== null) return;
  const exited = new Promise((resolve) => child.once('exit', resolve));
  child.kill('SIGTERM');
  await exited;
}

/** Runs a program to its end and gives what it printed. */
export async function output(binary: string, args: string[]): Promise<string> {
  const child = spawn(binary, args, { stdio: ['ignore', 'pipe', 'ignore'] });
  let out = '';
  child.stdout!.on('data', (chunk: Buffer) => (out += chunk.toString()));
  const code = await new Promise<number | null>((resolve) => child.once('exit', resolve));
  if (code !== 0) throw new Error(`${binary} ended with ${code}`);
  return out.trim();
}
