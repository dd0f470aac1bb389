// What each screen of the route table shows: one component per screen.

import type { Component } from 'svelte';
import BillingPage from '../admin/billing/BillingPage.svelte';
import FeedsPage from '../admin/feeds/FeedsPage.svelte';
import OfficesPage from '../admin/offices/OfficesPage.svelte';
import ProfilePage from '../admin/profile/ProfilePage.svelte';
import RolesPage from '../admin/roles/RolesPage.svelte';
import SettingsPage from '../admin/settings/SettingsPage.svelte';
import TeamPage from '../admin/team/TeamPage.svelte';
import AnalyticsPage from '../analytics/AnalyticsPage.svelte';
import DashboardPage from '../analytics/DashboardPage.svelte';
import ObjectCardPage from '../listings/ObjectCardPage.svelte';
import ObjectsPage from '../listings/ObjectsPage.svelte';
import CallsPage from '../pipeline/CallsPage.svelte';
import ClientCardPage from '../pipeline/ClientCardPage.svelte';
import ClientsPage from '../pipeline/ClientsPage.svelte';
import DealsPage from '../pipeline/DealsPage.svelte';
import LeadCardPage from '../pipeline/LeadCardPage.svelte';
import LeadsPage from '../pipeline/LeadsPage.svelte';
import TasksPage from '../pipeline/TasksPage.svelte';
import type { ScreenId } from './routes';

/** Every screen gets the record id (null unless it is a card). */
export interface ScreenProps {
  id: number | null;
}

export const SCREENS: Readonly<Record<ScreenId, Component<ScreenProps>>> = {
  dashboard: DashboardPage,
  objects: ObjectsPage,
  object: ObjectCardPage,
  leads: LeadsPage,
  lead: LeadCardPage,
  clients: ClientsPage,
  client: ClientCardPage,
  tasks: TasksPage,
  deals: DealsPage,
  calls: CallsPage,
  analytics: AnalyticsPage,
  team: TeamPage,
  offices: OfficesPage,
  roles: RolesPage,
  feeds: FeedsPage,
  settings: SettingsPage,
  billing: BillingPage,
  profile: ProfilePage,
};
