import { mount } from 'svelte';
import App from './App.svelte';
import '../foundation/theme/theme.css';

const container = document.getElementById('app');
if (container) mount(App, { target: container });
