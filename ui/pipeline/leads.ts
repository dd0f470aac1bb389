// Leads: request paths, the list query, the request bodies and the history
// lines. Plain functions, so the exact wire shapes are tested by tables.

import { formatDateTime, pageQuery, textOrNull, type MemberId } from '../foundation';

export const LEADS_PATH = '/api/v1/leads';

export const leadPaths = {
  lead: (id: number) => `${LEADS_PATH}/${id}`,
  status: (id: number) => `${LEADS_PATH}/${id}/status`,
  assign: (id: number) => `${LEADS_PATH}/${id}/assign`,
  activities: (id: number) => `${LEADS_PATH}/${id}/activities`,
};

/** One row of the list, as the screen reads it. */
export interface LeadRow {
  id: number;
  contactName: string;
  phone?: string | null;
  source: string;
  status: string;
  assignedManagerId?: MemberId | null;
  createdAt: string;
}

/** The two filters; the empty text means "all". The manager holds the chosen id as the select carries it. */
export interface LeadFilters {
  status: string;
  manager: string;
}

export function emptyLeadFilters(): LeadFilters {
  return { status: '', manager: '' };
}

/** GET path of one page of the list: status, then manager, then the page. */
export function leadsListPath(filters: LeadFilters, page: number): string {
  const query = new URLSearchParams();
  if (filters.status !== '') query.append('status', filters.status);
  if (filters.manager !== '') query.append('manager', filters.manager);
  const filterPart = query.toString();
  return `${LEADS_PATH}?${filterPart ? filterPart + '&' : ''}${pageQuery(page)}`;
}

/** What the new-lead modal holds; `newLeadForm` gives the defaults it starts with again after each creation. */
export interface NewLeadForm {
  contactName: string;
  phone: string;
  email: string;
  message: string;
  source: string;
  consentGiven: boolean;
  assignedManagerId: MemberId | null;
}

export function newLeadForm(): NewLeadForm {
  return {
    contactName: '',
    phone: '',
    email: '',
    message: '',
    source: 'Manual',
    consentGiven: true,
    assignedManagerId: null,
  };
}

/** Body of POST /leads, keys in the order they leave; the name goes as typed, empty texts as null. */
export function createLeadBody(form: NewLeadForm) {
  return {
    contactName: form.contactName,
    phone: textOrNull(form.phone),
    email: textOrNull(form.email),
    message: textOrNull(form.message),
    source: form.source,
    objectId: null,
    consentGiven: form.consentGiven,
    assignedManagerId: form.assignedManagerId,
  };
}

export function statusBody(status: string) {
  return { status };
}

/** The assign request wants the id as text, and the empty text for nobody (not null). */
export function assignBody(managerId: MemberId | null) {
  return { managerId: managerId === null ? '' : String(managerId) };
}

/** A comment goes without the spaces around it; an empty result is no comment at all. */
export function commentText(typed: string): string {
  return typed.trim();
}

export function commentBody(typed: string) {
  return { text: commentText(typed) };
}

/** The lead as the card reads it. */
export interface Lead {
  contactName: string;
  phone?: string | null;
  email?: string | null;
  source: string;
  createdAt: string;
  objectId?: number | null;
  objectTitle?: string | null;
  clientId?: number | null;
  message?: string | null;
  activities?: LeadActivity[] | null;
  status: string;
  assignedManagerId?: MemberId | null;
}

export interface LeadActivity {
  at: string;
  type: string;
  text?: string | null;
}

/** The muted head line of a history entry: when, then the type as the server gave it. */
export function activityHead(activity: LeadActivity): string {
  return `${formatDateTime(activity.at)} · ${activity.type}`;
}

/** The history in the order received; none when the lead has no list. */
export function activitiesOf(lead: Pick<Lead, 'activities'>): LeadActivity[] {
  return Array.isArray(lead.activities) ? lead.activities : [];
}

