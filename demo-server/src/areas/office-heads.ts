// Who heads an office is stored once, as the office's `headUserId`. The team's
// "office head" flag is read from it, so the offices and the team never disagree.
// A head always belongs to the office they head.
import type { App } from "../app.ts";
import type { Member } from "../domain/types.ts";

export function isOfficeHead(app: App, member: Member): boolean {
  return app.store.data.offices.some((o) => o.headUserId === member.id && o.id === member.officeId);
}

/** Makes the member head of the office (attaching them to it) or leaves the office without a head. */
export function setOfficeHead(app: App, officeId: number, memberId: number | null): void {
  const office = app.store.office(officeId);
  if (memberId === null) {
    office.headUserId = null;
    return;
  }
  const member = app.store.member(memberId);
  for (const o of app.store.data.offices) if (o.headUserId === member.id && o.id !== office.id) o.headUserId = null;
  office.headUserId = member.id;
  member.officeId = office.id;
}

/** The member no longer heads any office but `keep` (e.g. after moving to another office). */
export function releaseHeadship(app: App, memberId: number, keep: number | null = null): void {
  for (const o of app.store.data.offices) if (o.headUserId === memberId && o.id !== keep) o.headUserId = null;
}
