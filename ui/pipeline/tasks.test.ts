import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import {
  dueAtOf,
  dueInputOf,
  emptyTaskFilters,
  isOverdue,
  newTaskForm,
  taskCreateBody,
  taskFormOf,
  tasksListPath,
  taskUpdateBody,
  type TaskRow,
} from './tasks';

describe('tasks query', () => {
  it.each([
    [{}, 1, '/api/v1/tasks?page=1&pageSize=20'],
    [{ priority: 'High' }, 1, '/api/v1/tasks?priority=High&page=1&pageSize=20'],
    [{ assignee: '5', status: 'Done' }, 3, '/api/v1/tasks?status=Done&assignee=5&page=3&pageSize=20'],
    [
      { assignee: 'u-7', priority: 'Low', status: 'Canceled' },
      2,
      '/api/v1/tasks?status=Canceled&priority=Low&assignee=u-7&page=2&pageSize=20',
    ],
  ])('%j on page %i', (chosen, page, path) => {
    expect(tasksListPath({ ...emptyTaskFilters(), ...chosen }, page)).toBe(path);
  });
});

const TASK: TaskRow = {
  id: 7,
  title: 'Позвонить',
  description: null,
  priority: 'High',
  status: 'New',
  assignedToUserId: 3,
  dueAt: '2025-03-10T07:30:45.123Z',
};

describe('task bodies', () => {
  it.each([
    [
      'a new task with nothing but a title',
      { ...newTaskForm(), title: 'Звонок' },
      '{"title":"Звонок","description":null,"priority":"Normal","dueAt":null,"assignedToUserId":null,"relatedObjectId":null}',
    ],
    [
      'a title of spaces, a description, a due time and an assignee',
      { ...newTaskForm(), title: '  ', description: 'Про ипотеку', priority: 'Urgent', dueAt: '2025-03-10T10:30', assignedToUserId: 'u-2' },
      '{"title":"  ","description":"Про ипотеку","priority":"Urgent","dueAt":"2025-03-10T07:30:00.000Z","assignedToUserId":"u-2","relatedObjectId":null}',
    ],
  ])('creation: %s', (_, form, json) => {
    expect(JSON.stringify(taskCreateBody(form))).toBe(json);
  });

  it.each([
    [
      'an unchanged task: seconds dropped, no assignee, no object',
      taskFormOf(TASK),
      '{"title":"Позвонить","description":null,"priority":"High","dueAt":"2025-03-10T07:30:00.000Z"}',
    ],
    [
      'a cleared due time and a new description',
      { ...taskFormOf(TASK), dueAt: '', description: 'Перезвонить' },
      '{"title":"Позвонить","description":"Перезвонить","priority":"High","dueAt":null}',
    ],
  ])('update: %s', (_, form, json) => {
    expect(JSON.stringify(taskUpdateBody(form))).toBe(json);
  });

  it('opens a task with its values and no due time or assignee as empty', () => {
    expect(taskFormOf(TASK)).toMatchObject({ id: 7, description: '', dueAt: '2025-03-10T10:30', assignedToUserId: 3 });
    expect(taskFormOf({ ...TASK, dueAt: null, assignedToUserId: null })).toMatchObject({ dueAt: '', assignedToUserId: null });
  });
});

describe('due time in Moscow (no clock changes)', () => {
  it.each([
    ['2025-03-10T07:30:45.123Z', '2025-03-10T10:30'],
    ['2025-12-31T21:05:00Z', '2026-01-01T00:05'],
    ['2025-06-01T12:00:00+03:00', '2025-06-01T12:00'],
    [null, ''],
    ['', ''],
    ['не дата', ''],
  ])('%j opens as %j', (stored, input) => {
    expect(dueInputOf(stored)).toBe(input);
  });

  it.each([
    ['', null],
    ['2025-03-10T10:30', '2025-03-10T07:30:00.000Z'],
    ['2026-01-01T00:05', '2025-12-31T21:05:00.000Z'],
  ])('%j is sent as %j', (input, sent) => {
    expect(dueAtOf(input)).toBe(sent);
  });
});

describe('due time across clock changes (Berlin)', () => {
  let zone: string | undefined;
  beforeEach(() => {
    zone = process.env.TZ;
    process.env.TZ = 'Europe/Berlin';
  });
  afterEach(() => {
    if (zone === undefined) delete process.env.TZ;
    else process.env.TZ = zone;
  });

  it('is running in a zone with clock changes', () => {
    expect(new Date('2025-01-15T12:00:00Z').getTimezoneOffset()).toBe(-60);
    expect(new Date('2025-07-15T12:00:00Z').getTimezoneOffset()).toBe(-120);
  });

  it.each([
    // 27 Oct 2024: 02:00–03:00 runs twice, first in summer time, then in winter time.
    ['the first 02:30 of a repeated hour', '2024-10-27T00:30:00.000Z', '2024-10-27T02:30'],
    ['the second 02:30 of a repeated hour', '2024-10-27T01:30:00.000Z', '2024-10-27T02:30'],
    ['the minute before the clocks go forward', '2025-03-30T00:59:00.000Z', '2025-03-30T01:59'],
    ['the minute they went forward', '2025-03-30T01:00:00.000Z', '2025-03-30T03:00'],
    ['summer time with seconds', '2025-07-01T08:15:59.999Z', '2025-07-01T10:15'],
  ])('%s opens as local time and saves unchanged without moving', (_, stored, input) => {
    const form = taskFormOf({ ...TASK, dueAt: stored });
    expect(form.dueAt).toBe(input);
    const minute = new Date(stored);
    minute.setUTCSeconds(0, 0);
    expect(taskUpdateBody(form).dueAt).toBe(minute.toISOString());
  });

  it.each([
    ['winter time', '2025-01-15T09:00', '2025-01-15T08:00:00.000Z'],
    ['summer time', '2025-07-15T09:00', '2025-07-15T07:00:00.000Z'],
    // 02:30 on 30 Mar 2025 never shows on a Berlin clock; it is read as 03:30 summer time.
    ['a time the clocks skip', '2025-03-30T02:30', '2025-03-30T01:30:00.000Z'],
  ])('a typed time in %s', (_, input, sent) => {
    expect(dueAtOf(input)).toBe(sent);
    // Whatever was sent reopens as a real local time that sends the same instant again.
    const reopened = taskFormOf({ ...TASK, dueAt: sent });
    expect(taskUpdateBody(reopened).dueAt).toBe(sent);
  });

  it('a time changed in the modal is read afresh, not taken from the stored one', () => {
    const form = { ...taskFormOf({ ...TASK, dueAt: '2024-10-27T01:30:00.000Z' }), dueAt: '2024-10-27T04:00' };
    expect(taskUpdateBody(form).dueAt).toBe('2024-10-27T03:00:00.000Z');
  });
});

describe('overdue', () => {
  const NOW = Date.parse('2025-03-10T12:00:00Z');
  it.each([
    ['New', '2025-03-10T11:59:00Z', true],
    ['InProgress', '2025-01-01T00:00:00Z', true],
    ['Postponed', '2025-03-09T00:00:00Z', true],
    ['New', '2025-03-10T12:01:00Z', false],
    ['Done', '2025-01-01T00:00:00Z', false],
    ['Canceled', '2025-01-01T00:00:00Z', false],
    ['New', null, false],
    ['New', '', false],
    ['New', 'не дата', false],
  ])('a task %s due %j is late: %s', (status, dueAt, late) => {
    expect(isOverdue({ status, dueAt }, NOW)).toBe(late);
  });
});
