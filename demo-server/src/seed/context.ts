// Shared state while the seed is generated: the random source, the clock and id counters.
import type { StoredFile } from "../domain/types.ts";
import { Random } from "./random.ts";

export class SeedContext {
  readonly rng = new Random(20240917);
  readonly lastIds: Record<string, number> = {};
  readonly files = new Map<number, StoredFile>();

  constructor(readonly now: Date) {}

  nextId(kind: string): number {
    const next = (this.lastIds[kind] ?? 0) + 1;
    this.lastIds[kind] = next;
    return next;
  }

  addFile(fileName: string, contentType: string, data: Buffer): StoredFile {
    const file: StoredFile = { id: this.nextId("file"), fileName, contentType, data };
    this.files.set(file.id, file);
    return file;
  }

  /** A moment the given number of days (fractions allowed) before now. */
  daysAgo(days: number): string {
    return new Date(this.now.getTime() - days * 86400000).toISOString();
  }

  /** A moment on a working hour of a day relative to today (negative: in the past). */
  workday(dayOffset: number, hour: number, minute = 0): string {
    const d = new Date(this.now.getTime() + dayOffset * 86400000);
    d.setUTCHours(hour - 3, minute, 0, 0); // Moscow time
    return d.toISOString();
  }
}
