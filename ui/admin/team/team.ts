// The team screen's requests, bodies and the readings of its answers.

import {
  api,
  clearSent,
  formatPhone,
  roleLabel,
  textOrNull,
  type LabelTable,
  type MemberId,
  type Option,
} from '../../foundation';

/** One row of the members answer. */
export interface TeamMember {
  id: MemberId;
  displayName: string;
  email: string | null;
  isOwner?: boolean;
  isMe?: boolean;
  roleCode: string;
  roleName?: string | null;
  officeName?: string | null;
  status: string;
  lastLoginAt?: string | null;
  // Read only by the employee card.
  firstName?: string | null;
  lastName?: string | null;
  phone?: string | null;
  telegram?: string | null;
  whatsApp?: string | null;
  instagram?: string | null;
  adminComment?: string | null;
  officeId?: MemberId | null;
  isOfficeHead?: boolean | null;
}

export interface AssignableRole {
  code: string;
  name: string;
}

/** An office as the team's selects offer it. */
export interface OfficeChoice {
  id: MemberId;
  name: string;
}

export const MEMBER_STATUSES = {
  Active: 'Активен',
  Invited: 'Приглашён',
  Suspended: 'Заблокирован',
} as const satisfies LabelTable;

export const teamPaths = {
  members: '/api/v1/team/members',
  roles: '/api/v1/team/roles',
  offices: '/api/v1/offices',
  invite: '/api/v1/team/invite',
  role: (id: MemberId) => `/api/v1/team/${id}/role`,
  active: (id: MemberId) => `/api/v1/team/${id}/active`,
  resetPassword: (id: MemberId) => `/api/v1/team/${id}/reset-password`,
  member: (id: MemberId) => `/api/v1/team/${id}`,
  activity: (id: MemberId) => `/api/v1/team/${id}/activity`,
  contacts: (id: MemberId) => `/api/v1/team/${id}/contacts`,
};

/** A list answer; null (or anything but an array) counts as empty. */
export function listOf<T>(answer: unknown): T[] {
  return Array.isArray(answer) ? (answer as T[]) : [];
}

/** Only `id` and `name` of each office are kept. */
export function officeChoices(answer: unknown): OfficeChoice[] {
  return listOf<OfficeChoice>(answer).map(({ id, name }) => ({ id, name }));
}

/** The role options in the list's order: the label, with the role's own name as fallback. */
export function roleOptions(roles: readonly AssignableRole[]): Option[] {
  return roles.map((role) => [role.code, roleLabel(role.code, role.name)]);
}

/** The last assignable role is the default of an invitation. */
export function defaultRoleCode(roles: readonly AssignableRole[]): string {
  return roles.at(-1)?.code ?? '';
}

/** Row actions beyond "Изм." are offered for everybody but the owner and oneself. */
export function canManage(member: TeamMember): boolean {
  return !member.isOwner && !member.isMe;
}

export function isSuspended(member: TeamMember): boolean {
  return member.status === 'Suspended';
}

/** "Разбл." sends true for a suspended member; "Блок" false for everybody else. */
export function activeBody(member: TeamMember): { active: boolean } {
  return { active: isSuspended(member) };
}

export const resetQuestion = (member: TeamMember) => `Сбросить пароль для ${member.displayName}?`;
export const deleteQuestion = (member: TeamMember) => `Удалить сотрудника ${member.displayName}?`;

/** The temporary password handed to a member, with the e-mail it belongs to ("" when unknown). */
export interface Credentials {
  email: string;
  password: string;
}

export interface InviteForm {
  email: string;
  firstName: string;
  lastName: string;
  roleCode: string;
  phone: string;
  officeId: MemberId | null;
  password: string;
}

export function emptyInviteForm(roleCode = ''): InviteForm {
  return { email: '', firstName: '', lastName: '', roleCode, phone: '', officeId: null, password: '' };
}

/** The invitation in the order the server reads it; empty texts as null. */
export function inviteBody(form: InviteForm) {
  return {
    email: form.email,
    firstName: textOrNull(form.firstName),
    lastName: textOrNull(form.lastName),
    roleCode: form.roleCode,
    phone: textOrNull(form.phone),
    telegram: null,
    instagram: null,
    adminComment: null,
    officeId: form.officeId,
    password: textOrNull(form.password),
  };
}

/**
 * The invite form after the invitation `sent` was accepted: what was sent is
 * emptied (the role back to the default), what was typed meanwhile stays.
 */
export function afterInvitation(current: InviteForm, sent: InviteForm, defaultRole: string): InviteForm {
  return {
    email: clearSent(current.email, sent.email),
    firstName: clearSent(current.firstName, sent.firstName),
    lastName: clearSent(current.lastName, sent.lastName),
    roleCode: current.roleCode === sent.roleCode ? defaultRole : current.roleCode,
    phone: clearSent(current.phone, sent.phone),
    officeId: current.officeId === sent.officeId ? null : current.officeId,
    password: clearSent(current.password, sent.password),
  };
}

/** What a load of the team screen gave; `failure` is why the roles did not come. */
export interface TeamAnswers {
  members: TeamMember[];
  roles?: AssignableRole[];
  /** Absent when the office list failed: the previous one stays. */
  offices?: OfficeChoice[];
  failure?: unknown;
}

/**
 * The three requests of a load, sent together (one round trip, and all three
 * are the load's, so a newer load or leaving the screen cancels them). The
 * members decide: their failure is the load's. A roles failure keeps the
 * members that came; an office list that failed leaves the previous one.
 */
export async function requestTeam(): Promise<TeamAnswers> {
  const [members, roles, offices] = await Promise.allSettled([
    api.get(teamPaths.members).then((answer) => listOf<TeamMember>(answer)),
    api.get(teamPaths.roles).then((answer) => listOf<AssignableRole>(answer)),
    api.get(teamPaths.offices).then((answer) => officeChoices(answer)),
  ]);
  if (members.status === 'rejected') throw members.reason;
  if (roles.status === 'rejected') return { members: members.value, failure: roles.reason };
  if (offices.status === 'rejected') return { members: members.value, roles: roles.value };
  return { members: members.value, roles: roles.value, offices: offices.value };
}

/** Employee card: the contact data an administrator edits. */
export interface ContactsForm {
  firstName: string;
  lastName: string;
  phone: string;
  telegram: string;
  whatsApp: string;
  instagram: string;
  adminComment: string;
  officeId: MemberId | null;
  isOfficeHead: boolean;
}

export function contactsFormOf(member: TeamMember): ContactsForm {
  return {
    firstName: member.firstName ?? '',
    lastName: member.lastName ?? '',
    phone: member.phone ?? '',
    telegram: member.telegram ?? '',
    whatsApp: member.whatsApp ?? '',
    instagram: member.instagram ?? '',
    adminComment: member.adminComment ?? '',
    officeId: member.officeId ?? null,
    isOfficeHead: member.isOfficeHead === true,
  };
}

/** The contacts in the order the server reads them; phones in the phone form; empty texts as null. */
export function contactsBody(form: ContactsForm) {
  return {
    firstName: textOrNull(form.firstName),
    lastName: textOrNull(form.lastName),
    phone: textOrNull(formatPhone(form.phone)),
    telegram: textOrNull(form.telegram),
    whatsApp: textOrNull(formatPhone(form.whatsApp)),
    instagram: textOrNull(form.instagram),
    adminComment: textOrNull(form.adminComment),
    officeId: form.officeId,
    isOfficeHead: form.isOfficeHead,
  };
}
