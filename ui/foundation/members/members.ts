// The agency's member list: who can be a manager or an assignee. Screens load it
// to fill selects and to name people in tables. An id stays exactly as the list
// gives it (number or text); only the body builders that must send text convert.

import { api } from '../toolkit/api';
import { NONE } from '../toolkit/format';

export type MemberId = number | string;

export interface Member {
  id: MemberId;
  name: string;
}

export const TEAM_PATH = '/api/v1/team';

/**
 * The member list; a failure gives `onFailure` without a message (the empty
 * list, or on a reload the list the screen already has), a missing answer the empty list.
 */
export async function loadMembers(onFailure: Member[] = []): Promise<Member[]> {
  try {
    const answer = await api.get<Member[] | null>(TEAM_PATH);
    return Array.isArray(answer) ? answer : [];
  } catch {
    return onFailure;
  }
}

/**
 * A list screen's opening: the member list and the first load go out together,
 * and `firstLoad` holds its rows back until the members have arrived too
 * (`alongside`). `known` receives the members as soon as they arrive, which is
 * just before those rows: the names in the rows are there from the first
 * paint. Gives what the first load gave, or undefined when the screen had
 * already gone.
 */
export async function loadMembersThen<Loaded>(
  firstLoad: (members: Promise<Member[]>) => Promise<Loaded>,
  active: () => boolean,
  known: (members: Member[]) => void,
): Promise<Loaded | undefined> {
  const members = loadMembers();
  void members.then((list) => {
    if (active()) known(list);
  });
  return active() ? firstLoad(members) : undefined;
}

/** Member id (as text, the way a select carries it) to member name. */
export function memberNames(members: readonly Member[]): Map<string, string> {
  return new Map(members.map((m) => [String(m.id), m.name]));
}

/** A table cell naming a member: the name, "—" for no id or an id the list lacks. */
export function memberName(names: ReadonlyMap<string, string>, id: MemberId | null | undefined): string {
  if (id === null || id === undefined || id === '') return NONE;
  return names.get(String(id)) ?? NONE;
}

/** Filter options: ascending by id when every id is a whole number, else in list order. */
export function membersInIdOrder(members: readonly Member[]): Member[] {
  const ids = members.map((m) => wholeNumber(m.id));
  if (ids.some((id) => id === null)) return [...members];
  return members
    .map((member, index) => ({ member, id: ids[index] as number }))
    .sort((a, b) => a.id - b.id)
    .map((entry) => entry.member);
}

/**
 * The id of the member a select option names, as the list gives it; null for
 * the empty option or a value no member has.
 */
export function memberIdOf(members: readonly Member[], optionValue: string): MemberId | null {
  if (optionValue === '') return null;
  return members.find((m) => String(m.id) === optionValue)?.id ?? null;
}

/** The option value that shows a member id in a select ("" for none). */
export function memberOptionValue(id: MemberId | null | undefined): string {
  return id === null || id === undefined ? '' : String(id);
}

function wholeNumber(id: MemberId): number | null {
  const n = typeof id === 'number' ? id : /^-?\d+$/.test(id) ? Number(id) : NaN;
  return Number.isInteger(n) ? n : null;
}
