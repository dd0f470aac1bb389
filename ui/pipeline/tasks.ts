// The tasks screen: the list query, the modal's form, the request bodies and
// the due time between the local date-and-time input and the server's UTC text.

import { pageQuery, textOrNull, type MemberId } from '../foundation';

export interface TaskRow {
  id: number;
  title: string;
  description?: string | null;
  priority: string;
  status: string;
  assignedToUserId?: MemberId | null;
  dueAt?: string | null;
}

export interface TaskFilters {
  status: string;
  priority: string;
  /** The chosen member's id as the select carries it; empty for all. */
  assignee: string;
}

/** Statuses of a task still to be done. */
const OPEN_STATUSES: ReadonlySet<string> = new Set(['New', 'InProgress', 'Postponed']);

/** An open task whose due time has passed; a done or cancelled one is never late. */
export function isOverdue(task: Pick<TaskRow, 'status' | 'dueAt'>, now: number): boolean {
  if (!OPEN_STATUSES.has(task.status) || !task.dueAt) return false;
  const due = Date.parse(task.dueAt);
  return Number.isFinite(due) && due < now;
}

export const emptyTaskFilters = (): TaskFilters => ({ status: '', priority: '', assignee: '' });

/** What the modal edits. `dueAt` is the input's local "yyyy-mm-ddThh:mm", empty for none. */
export interface TaskForm {
  id: number | null;
  title: string;
  description: string;
  priority: string;
  dueAt: string;
  assignedToUserId: MemberId | null;
  /** The stored due time and the input text it opened as: an unchanged input sends it back. */
  openedDue: OpenedDue | null;
}

export interface OpenedDue {
  instant: string;
  input: string;
}

export const TASKS_PATH = '/api/v1/tasks';
export const taskPath = (id: number) => `${TASKS_PATH}/${id}`;

/** GET path of one page: status, priority and assignee when chosen, then the page. */
export function tasksListPath(filters: TaskFilters, page: number): string {
  const query = new URLSearchParams();
  for (const key of ['status', 'priority', 'assignee'] as const) {
    if (filters[key] !== '') query.append(key, filters[key]);
  }
  const filterPart = query.toString();
  return `${TASKS_PATH}?` + (filterPart ? filterPart + '&' : '') + pageQuery(page);
}

export function newTaskForm(): TaskForm {
  return { id: null, title: '', description: '', priority: 'Normal', dueAt: '', assignedToUserId: null, openedDue: null };
}

export function taskFormOf(task: TaskRow): TaskForm {
  const input = dueInputOf(task.dueAt);
  return {
    id: task.id,
    title: task.title ?? '',
    description: task.description ?? '',
    priority: task.priority,
    dueAt: input,
    assignedToUserId: task.assignedToUserId ?? null,
    openedDue: input === '' || !task.dueAt ? null : { instant: task.dueAt, input },
  };
}

const two = (n: number) => String(n).padStart(2, '0');

/** A stored due time as the local "yyyy-mm-ddThh:mm" the input holds (seconds dropped); empty for none. */
export function dueInputOf(dueAt: string | null | undefined): string {
  if (!dueAt) return '';
  const date = new Date(dueAt);
  if (Number.isNaN(date.getTime())) return '';
  return (
    `${String(date.getFullYear()).padStart(4, '0')}-${two(date.getMonth() + 1)}-${two(date.getDate())}` +
    `T${two(date.getHours())}:${two(date.getMinutes())}`
  );
}

const INPUT_FORM = /^(\d{4,})-(\d{2})-(\d{2})T(\d{2}):(\d{2})/;

/**
 * The input's local time as the server's UTC text with milliseconds and zero
 * seconds; null for an empty input. An input still showing the time it opened
 * with sends that stored instant (to the minute): in the hour a clock change
 * repeats, the local text alone names two instants, and the task must not move.
 */
export function dueAtOf(input: string, opened: OpenedDue | null = null): string | null {
  if (input === '') return null;
  if (opened !== null && opened.input === input) {
    const stored = new Date(opened.instant);
    if (!Number.isNaN(stored.getTime())) {
      stored.setUTCSeconds(0, 0);
      return stored.toISOString();
    }
  }
  const parts = INPUT_FORM.exec(input);
  if (!parts) throw new Error('Неверный срок');
  const [year, month, day, hour, minute] = parts.slice(1, 6).map(Number) as [number, number, number, number, number];
  const date = new Date(year, month - 1, day, hour, minute, 0, 0);
  if (Number.isNaN(date.getTime())) throw new Error('Неверный срок');
  return date.toISOString();
}

/** Body of a new task, keys in the order the server reads them. */
export function taskCreateBody(form: TaskForm) {
  return {
    ...taskUpdateBody(form),
    assignedToUserId: form.assignedToUserId,
    relatedObjectId: null,
  };
}

/** Body of an edit: neither the assignee nor the related object. */
export function taskUpdateBody(form: TaskForm) {
  return {
    title: form.title,
    description: textOrNull(form.description),
    priority: form.priority,
    dueAt: dueAtOf(form.dueAt, form.openedDue),
  };
}

export const assignBody = (userId: MemberId) => ({ userId });
export const statusBody = (status: string) => ({ status });
