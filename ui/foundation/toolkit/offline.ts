// Whether the screen shows answers the host kept from an earlier visit
// because the server cannot be reached. The host says so with an `offline`
// event {path, storedAt} just before such an answer; the next fresh answer
// of a read ends it. The connection bar and the read-only screen read
// `storedAnswers`; writes are refused at once while it is set.

import { readable, writable, type Readable } from 'svelte/store';
import { onHostEvent } from './hostEvents';

export const OFFLINE_WRITE = 'Нет связи с сервером: изменения не сохранены';

interface StoredEvent {
  path?: unknown;
  storedAt?: unknown;
}

/** The time (Unix ms) of the oldest kept answer on show, or null when everything is fresh. */
const shown = writable<number | null>(null);
export const storedAnswers: Readable<number | null> = { subscribe: shown.subscribe };

// Kept answers announced and not yet received: path to time.
const announced = new Map<string, number>();
let current: number | null = null;

onHostEvent<StoredEvent>('offline', (detail) => {
  if (typeof detail?.path === 'string' && typeof detail.storedAt === 'number') {
    announced.set(detail.path, detail.storedAt);
  }
});

function set(value: number | null): void {
  current = value;
  shown.set(value);
}

/** Called with every answer of a read: notes whether it was a kept one. */
export function noteReadAnswer(path: string): void {
  const storedAt = announced.get(path);
  if (storedAt === undefined) {
    if (current !== null) set(null);
    return;
  }
  announced.delete(path);
  set(current === null ? storedAt : Math.min(current, storedAt));
}

/** True while kept answers are on show: changes are refused without being sent. */
export function isShowingStored(): boolean {
  return current !== null;
}

function sameDay(a: Date, b: Date): boolean {
  return a.getFullYear() === b.getFullYear() && a.getMonth() === b.getMonth() && a.getDate() === b.getDate();
}

/** " · данные на 14:05" for the connection bar; the date too when not today. */
export function storedAtText(storedAt: number, now: Date = new Date()): string {
  const at = new Date(storedAt);
  const time = at.toLocaleTimeString('ru-RU', { hour: '2-digit', minute: '2-digit', hourCycle: 'h23' });
  if (sameDay(at, now)) return ` · данные на ${time}`;
  const day = at.toLocaleDateString('ru-RU', { day: '2-digit', month: '2-digit' });
  return ` · данные на ${day} ${time}`;
}

/** For tests: back to fresh. */
export function resetStoredAnswers(): void {
  announced.clear();
  set(null);
}

export const storedAnswersText: Readable<string> = readable('', (setText) =>
  shown.subscribe((at) => setText(at === null ? '' : storedAtText(at))),
);
