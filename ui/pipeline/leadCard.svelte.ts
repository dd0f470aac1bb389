// One lead's card: its loading order and its actions (status, manager, comment).
// The components call these methods and never write into the lead or the lines.

import { api, clearSent, loadMembers, memberIdOf, ScreenState, type Member, type MemberId } from '../foundation';
import { assignBody, commentBody, commentText, leadPaths, statusBody, type Lead } from './leads';

export class LeadCard {
  readonly id: number;
  /** Loading flag, error line and success line of the card. */
  readonly screen = new ScreenState();

  lead = $state<Lead | null>(null);
  members = $state<Member[]>([]);
  /** The comment being typed. */
  comment = $state('');
  sending = $state(false);

  constructor(id: number) {
    this.id = id;
  }

  get canComment(): boolean {
    return !this.sending && commentText(this.comment) !== '';
  }

  /** The member list first (its failure only empties the manager select), then the lead with the spinner. */
  async open(): Promise<void> {
    this.members = await loadMembers();
    if (!this.screen.active) return;
    await this.screen.load(
      () => api.get<Lead>(leadPaths.lead(this.id)),
      (lead) => (this.lead = lead),
    );
  }

  /** The lead again after a change, without the spinner; a failure keeps the lead as last loaded. */
  reload(): Promise<boolean> {
    return this.screen.refresh(
      'lead',
      () => api.get<Lead>(leadPaths.lead(this.id)),
      (lead) => (this.lead = lead),
    );
  }

  // Status and manager changes leave the error line as it was: only a sent comment clears it.

  async changeStatus(status: string): Promise<void> {
    const done = await this.screen.act(() => api.patch(leadPaths.status(this.id), statusBody(status)), {
      success: 'Статус обновлён',
      clearError: false,
    });
    if (!done) return;
    if (this.lead) this.lead.status = status;
    await this.reload();
  }

  /** `optionValue` is the manager select's value: a member's id as text, or "" for nobody. */
  async changeManager(optionValue: string): Promise<void> {
    const managerId: MemberId | null = optionValue === '' ? null : (memberIdOf(this.members, optionValue) ?? optionValue);
    const done = await this.screen.act(() => api.patch(leadPaths.assign(this.id), assignBody(managerId)), {
      success: 'Менеджер назначен',
      clearError: false,
    });
    if (!done) return;
    if (this.lead) this.lead.assignedManagerId = managerId;
    await this.reload();
  }

  /** "Добавить" or Enter: sends the trimmed comment; what was typed meanwhile stays in the input. */
  async addComment(): Promise<void> {
    if (!this.canComment) return;
    const typed = this.comment;
    this.sending = true;
    let sent = false;
    try {
      sent = await this.screen.act(() => api.post(leadPaths.activities(this.id), commentBody(typed)));
    } finally {
      this.sending = false;
    }
    if (!sent) return;
    this.comment = clearSent(this.comment, typed);
    await this.reload();
  }

  dispose(): void {
    this.screen.dispose();
  }
}
